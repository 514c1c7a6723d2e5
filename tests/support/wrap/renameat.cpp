// WRAP renameat: a failing call renames nothing; a rename made is recorded.
#include "support/call_failure.h"
#include "support/fs_record.h"

extern "C" int __real_renameat(int from_folder, const char *from, int to_folder, const char *to);

extern "C" int __wrap_renameat(int from_folder, const char *from, int to_folder, const char *to) {
    if (tessorin_test::call_fails(tessorin_test::Call::renameat)) {
        return -1;
    }
    // The file is looked up before the rename, because afterwards the old name no longer leads to
    // it. Its id then goes to the record together with the result of the real call.
    const tessorin_test::FileId file = tessorin_test::fs_record::file_under(from_folder, from);
    const int result = __real_renameat(from_folder, from, to_folder, to);
    tessorin_test::fs_record::renamed(from_folder, from, to, file, result);
    return result;
}
