// A real writer stopped in the middle of its save, for tests of what others do meanwhile.
#ifndef TESSORIN_TESTS_OVERLAY_FILE_STOPPED_WRITER_H
#define TESSORIN_TESTS_OVERLAY_FILE_STOPPED_WRITER_H

#include "tessorin.h"

#include "overlay_file/new_files.h"
#include "overlay_file/pattern_matrix.h"
#include "overlay_file/unprivileged.h"
#include "support/call_failure.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tessorin_test {

// A real writer of `name`, stopped where its temporary file stands under its temporary name
// and locked: while it writes a named temporary, or just before it renames the unnamed file
// it has linked over the file it replaces (an unnamed file for a free name takes that name
// at once). The test kills it there.
class StoppedWriter {
  public:
    StoppedWriter(NewFiles way, const std::string &name, const PatternMatrix &picture,
                  uid_t user = geteuid(), mode_t mask = 022)
        : old_(way == NewFiles::unnamed ? (write_text(name, "old"), true) : false),
          writer_([&, way, user, mask](ChildProcess &self) {
              become(user);
              umask(mask);
              const NewFilesMade made(way);
              const BeforeCall stop(way == NewFiles::named ? Call::fsync : Call::renameat,
                                    [&](int) {
                                        self.signal_parent();
                                        pause();
                                    });
              overlay_save(picture.get(), name.c_str());
          }) {
        stopped_ = writer_.await_signal(30);
    }
    bool stopped() const { return stopped_; }
    void kill() { writer_.kill_now(); }

  private:
    bool old_;
    ChildProcess writer_;
    bool stopped_ = false;
};

} // namespace tessorin_test

#endif
