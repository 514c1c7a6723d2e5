// Power cuts during every way a save puts its file under the name: a new file through an
// unnamed file and through a named temporary, an old file replaced both ways, a file written
// in place, and a request that builds an unfinished file again. The hooks pass each call on
// and record the order of writes, syncs, creations, links, renames and removals it made
// (support/fs_record.h); every state that a power cut during that order can leave is then
// computed and checked (support/crash_states.h).
//
// The model, a file system that journals its metadata in order, as ext4 does, and orders
// data by nothing but the save's own syncs (weaker than ext4's data=ordered and its rename
// heuristics, as with data=writeback):
// - the cut falls at any point of the recorded order;
// - metadata operations (a creation, link, rename or removal of a name, and each change of a
//   file's size, by ftruncate or by a write past the end) persist in their order, up to any
//   prefix of those made; an fsync or fdatasync of a file makes that prefix reach at least
//   the file's last change of size (fdatasync keeps the size with the data, and a journal
//   commits in order), and nothing more;
// - data written to a file and not made durable by a later fsync or fdatasync of that file
//   may be lost per 4096-byte page: any subset of the pages written since the file's last
//   sync persists, each with its content at the moment of the cut, the rest as at that sync;
// - a name shows its file's persisted data, cut or padded with zeros to its persisted size;
//   an unnamed file that never got a name is gone.
// In every state the name holds the old file exactly, the new overlay exactly, nothing where
// nothing stood, or (in place only) a regular file that begins "og2-", which requests build
// again: never anything else that a request would serve. Every other name is one that stood
// there before or a temporary of the name that the next save's cleaner removes (after a
// power cut no writer holds its lock). Page subsets are tried for the file under the name
// alone, and the pictures span one to three pages: each order gives a few dozen states.
#include "tessorin.h"

#include "folder/name_state.h"
#include "folder/overlay_folder.h"
#include "folder/temp_name.h"
#include "overlay_file/new_files.h"
#include "overlay_file/overlay_store.h"
#include "overlay_file/pattern_matrix.h"
#include "support/bmp_file.h"
#include "support/call_failure.h"
#include "support/crash_states.h"
#include "support/fs_record.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using tessorin_test::Call;
using tessorin_test::CallFailure;
using tessorin_test::CrashFolder;
using tessorin_test::FolderBefore;
using tessorin_test::FsEffect;
using tessorin_test::FsRecording;
using tessorin_test::NewFiles;
using tessorin_test::NewFilesMade;
using tessorin_test::PatternMatrix;
using tessorin_test::TempDir;
using Bytes = std::vector<uint8_t>;

const char kName[] = "720x576_800x600";
constexpr uint32_t kRowBytes = 256;

enum class Stands { nothing, old_file, new_file, unfinished, other };

const char *describe(Stands what) {
    switch (what) {
    case Stands::nothing:
        return "nothing";
    case Stands::old_file:
        return "the old file";
    case Stands::new_file:
        return "the new overlay";
    case Stands::unfinished:
        return "an unfinished save";
    case Stands::other:
        break;
    }
    return "a file that a request serves, neither the old nor the new";
}

// What a request finds under `name`: a regular file that begins with the mark is built
// again, anything else is served.
Stands stands(const CrashFolder &state, const std::string &name, const std::optional<Bytes> &old,
              const Bytes &made) {
    const auto found = state.find(name);
    if (found == state.end()) {
        return Stands::nothing;
    }
    const tessorin_test::CrashEntry &entry = found->second;
    if (!S_ISREG(entry.type)) {
        return Stands::other;
    }
    if (old && entry.bytes == *old) {
        return Stands::old_file;
    }
    if (entry.bytes == made) {
        return Stands::new_file;
    }
    return entry.bytes.size() >= tsr::kOverlayMagicBytes &&
                   tsr::marks_unfinished_save(entry.bytes.data())
               ? Stands::unfinished
               : Stands::other;
}

// A name besides `name` that stood not there before and that no later save removes: only
// the save's temporaries of `name`, files or its probes of the umask (FIFOs), are cleaned.
std::optional<std::string> lasting_leftover(const CrashFolder &state, const std::string &name) {
    for (const auto &[entry, what] : state) {
        if (entry == name || what.untouched) {
            continue;
        }
        const std::size_t stem = tsr::temp_name_stem(entry.c_str(), entry.size());
        if (stem != name.size() || entry.compare(1, stem, name) != 0 ||
            !(S_ISREG(what.type) || S_ISFIFO(what.type))) {
            return entry;
        }
    }
    return std::nullopt;
}

struct Verdict {
    std::size_t states = 0;
    std::map<Stands, std::size_t> seen;
    std::size_t faults = 0;
    std::string first_fault;
    std::vector<Bytes> served_wrongly; // files a request would serve, neither old nor new

    std::size_t count(Stands what) const {
        const auto found = seen.find(what);
        return found == seen.end() ? 0 : found->second;
    }
};

Verdict check_power_cuts(const FolderBefore &before, const std::vector<FsEffect> &effects,
                         const std::string &name, const std::optional<Bytes> &old,
                         const Bytes &made, const std::set<Stands> &allowed) {
    Verdict verdict;
    verdict.states = tessorin_test::for_each_crash_state(
        before, effects, name, [&](const CrashFolder &state, const std::string &cut) {
            const Stands what = stands(state, name, old, made);
            ++verdict.seen[what];
            std::string fault;
            if (allowed.count(what) == 0) {
                fault = std::string("the name holds ") + describe(what);
                if (what == Stands::other) {
                    verdict.served_wrongly.push_back(state.at(name).bytes);
                }
            } else if (const auto left = lasting_leftover(state, name)) {
                fault = *left + " is left, which no save removes";
            }
            if (!fault.empty() && verdict.faults++ == 0) {
                verdict.first_fault = fault + " after a " + cut;
            }
        });
    return verdict;
}

void report(const char *what, const Verdict &verdict) {
    std::printf("%s: %zu power-cut states; nothing %zu, old %zu, new %zu, unfinished %zu\n", what,
                verdict.states, verdict.count(Stands::nothing), verdict.count(Stands::old_file),
                verdict.count(Stands::new_file), verdict.count(Stands::unfinished));
}

struct Recorded {
    FolderBefore before;
    std::vector<FsEffect> effects;
    int result = -1;
};

// Runs `save` under a recording, and checks that the recording replays to what the folder
// holds afterwards: no effect went unseen.
template <class Save> Recorded record(const TempDir &dir, Save save) {
    Recorded recorded;
    recorded.before = tessorin_test::folder_before(dir.path());
    {
        const FsRecording recording;
        recorded.result = save();
        recorded.effects = recording.effects();
    }
    EXPECT_EQ(tessorin_test::state_after(recorded.before, recorded.effects),
              tessorin_test::folder_now(dir.path()))
        << "the recording misses an effect";
    return recorded;
}

Bytes overlay_of(const PatternMatrix &picture) {
    uint8_t header[tsr::kOverlayHeaderBytes];
    const matrix &m = *picture.get();
    tsr::build_overlay_header(header, static_cast<uint16_t>(m.width / 2),
                              static_cast<uint16_t>(m.height));
    Bytes file(header, header + sizeof header);
    const Bytes block = picture.bytes();
    file.insert(file.end(), block.begin(), block.end());
    return file;
}

// A finished overlay of `rows` rows whose bytes differ from the pattern matrix's.
Bytes old_overlay(uint32_t rows) {
    uint8_t header[tsr::kOverlayHeaderBytes];
    tsr::build_overlay_header(header, kRowBytes / 2, static_cast<uint16_t>(rows));
    Bytes file(header, header + sizeof header);
    for (std::size_t i = 0; i < std::size_t{rows} * kRowBytes; ++i) {
        file.push_back(static_cast<uint8_t>((i * 13 + i / 241 + 101) ^ 0x5A));
    }
    return file;
}

enum class Way { unnamed, named, in_place };

// For its life, saves make their new file `way`; in place, the folder refuses new files.
class SaveWay {
  public:
    explicit SaveWay(Way way) {
        if (way == Way::named) {
            named_.emplace(NewFiles::named);
        } else if (way == Way::in_place) {
            unnamed_refused_.emplace(Call::tmpfile, EACCES);
            named_refused_.emplace(Call::openat, EACCES);
        }
    }

  private:
    std::optional<NewFilesMade> named_;
    std::optional<CallFailure> unnamed_refused_;
    std::optional<CallFailure> named_refused_;
};

std::string skip_reason(Way way, const TempDir &dir) {
    return way == Way::unnamed ? tessorin_test::no_unnamed_files(dir.path()) : "";
}

struct SaveCase {
    const char *tag;
    Way way;
    uint32_t old_rows; // 0: nothing stands under the name
    uint32_t new_rows;
};

void PrintTo(const SaveCase &c, std::ostream *out) {
    *out << c.tag;
}

class OverlaySavePowerCut : public ::testing::TestWithParam<SaveCase> {};

// overlay_save of a picture of one to three pages: every cut leaves the old file or the new
// one (a new file: nothing or the new one), in place also an unfinished save.
TEST_P(OverlaySavePowerCut, EveryCutLeavesTheOldOrTheNewOverlay) {
    const SaveCase &c = GetParam();
    TempDir dir;
    if (const std::string reason = skip_reason(c.way, dir); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    const std::string name = dir.file(kName);
    std::optional<Bytes> old;
    if (c.old_rows != 0) {
        old = old_overlay(c.old_rows);
        tessorin_test::write_file(name, *old);
    }
    const PatternMatrix picture(c.new_rows, kRowBytes);
    const Bytes made = overlay_of(picture);

    const Recorded recorded = record(dir, [&] {
        const SaveWay way(c.way);
        return overlay_save(picture.get(), name.c_str());
    });

    ASSERT_EQ(recorded.result, 0);
    EXPECT_EQ(tessorin_test::read_file(name), made);
    std::set<Stands> allowed = {Stands::new_file, old ? Stands::old_file : Stands::nothing};
    if (c.way == Way::in_place) {
        allowed.insert(Stands::unfinished);
    }
    const Verdict verdict =
        check_power_cuts(recorded.before, recorded.effects, kName, old, made, allowed);
    report(c.tag, verdict);
    EXPECT_EQ(verdict.faults, 0u) << verdict.first_fault;
    for (const Stands what : allowed) {
        EXPECT_GT(verdict.count(what), 0u) << "no cut leaves " << describe(what);
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, OverlaySavePowerCut,
                         ::testing::Values(SaveCase{"new_unnamed", Way::unnamed, 0, 40},
                                           SaveCase{"new_named", Way::named, 0, 40},
                                           SaveCase{"replaced_unnamed", Way::unnamed, 24, 40},
                                           SaveCase{"replaced_named", Way::named, 24, 40},
                                           SaveCase{"in_place_longer", Way::in_place, 8, 40},
                                           SaveCase{"in_place_shorter", Way::in_place, 40, 24}),
                         [](const ::testing::TestParamInfo<SaveCase> &info) {
                             return std::string(info.param.tag);
                         });

// A request in a folder that holds a bitmap, for a 64 x 48 display: its overlay spans two
// pages.
class RequestFolder {
  public:
    static constexpr const char *kName = "64x48_64x48";

    RequestFolder() { tessorin_test::write_bmp(dir.file("bmp"), bitmap()); }

    int request() const {
        const tessorin_test::ScopedEnv platform("MARDEL_MAX_RESOLUTION", "64x48");
        char path[4096] = {};
        std::snprintf(path, sizeof path, "%s", dir.path().c_str());
        uint32_t y = 0;
        uint32_t x = 0;
        return tessorin(path, 0, &y, &x, 48, 64);
    }

    // The overlay that a request builds where nothing stands.
    static Bytes overlay() {
        const RequestFolder reference;
        return reference.request() == 0 ? tessorin_test::read_file(reference.dir.file(kName))
                                        : Bytes();
    }

    // Puts an unfinished save of three pages under the name, and gives back its bytes.
    Bytes put_unfinished_save() const {
        Bytes old(tsr::kUnfinishedMagic, tsr::kUnfinishedMagic + tsr::kOverlayMagicBytes);
        const Bytes rest = old_overlay(36);
        old.insert(old.end(), rest.begin() + tsr::kOverlayMagicBytes, rest.end());
        tessorin_test::write_file(dir.file(kName), old);
        return old;
    }

    TempDir dir;

  private:
    static tessorin_test::Picture bitmap() { return tessorin_test::varied_picture(64, 48); }
};

// A request finds an unfinished save and builds the overlay again: in place where the folder
// refuses new files, else as a replacement of that very file. Every cut leaves the
// unfinished file, which the next request builds again, or the new overlay.
TEST(OverlaySavePowerCutRequest, EveryCutLeavesTheUnfinishedFileOrTheNewOverlay) {
    const struct {
        const char *what;
        Way way;
    } cases[] = {{"in place", Way::in_place},
                 {"through an unnamed file", Way::unnamed},
                 {"through a named temporary", Way::named}};
    const Bytes made = RequestFolder::overlay();
    ASSERT_GT(made.size(), tessorin_test::kPageBytes);

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const RequestFolder folder;
        if (const std::string reason = skip_reason(c.way, folder.dir); !reason.empty()) {
            std::printf("%s skipped: %s\n", c.what, reason.c_str());
            continue;
        }
        const Bytes old = folder.put_unfinished_save();

        const Recorded recorded = record(folder.dir, [&] {
            const SaveWay way(c.way);
            return folder.request();
        });

        ASSERT_EQ(recorded.result, 0);
        EXPECT_EQ(tessorin_test::read_file(folder.dir.file(RequestFolder::kName)), made);
        const Verdict verdict =
            check_power_cuts(recorded.before, recorded.effects, RequestFolder::kName, old, made,
                             {Stands::old_file, Stands::new_file, Stands::unfinished});
        report(c.what, verdict);
        EXPECT_EQ(verdict.faults, 0u) << verdict.first_fault;
        EXPECT_GT(verdict.count(Stands::old_file), 0u);
        EXPECT_GT(verdict.count(Stands::new_file), 0u);
    }
}

// The unfinished save that a request found goes (another caller removes it) between the
// save's look at the name and its open of the file: the save looks again and builds a new
// file. No cut leaves a file that the save's own open made under the name for an instant
// (an empty one, which every later request would serve as the answer). The removal comes
// before the first open of the file (the folder's is an openat), or by name with O_CREAT.
TEST(OverlaySavePowerCutRequest, UnfinishedFileThatGoesAsItIsOpenedLeavesNoServedFile) {
    const RequestFolder folder;
    const Bytes old = folder.put_unfinished_save();
    const std::string name = folder.dir.file(RequestFolder::kName);
    const PatternMatrix picture(40, kRowBytes);
    const Bytes made = overlay_of(picture);
    const tsr::NameState seen = tsr::examine_name(AT_FDCWD, name.c_str());
    ASSERT_EQ(seen.holds, tsr::NameHolds::unfinished);

    bool removed = false;
    const auto remove = [&] {
        if (!removed) {
            removed = unlinkat(AT_FDCWD, name.c_str(), 0) == 0;
        }
    };
    const Recorded recorded = record(folder.dir, [&] {
        const tessorin_test::BeforeCall by_name(Call::create_or_open, [&](int) { remove(); });
        const tessorin_test::BeforeCall opened(Call::open, [&](int) { remove(); });
        return tsr::overlay_publish(*picture.get(), name.c_str(), seen).result;
    });

    ASSERT_TRUE(removed);
    EXPECT_EQ(recorded.result, 0);
    EXPECT_EQ(tessorin_test::folder_now(folder.dir.path())[RequestFolder::kName].bytes, made);
    const Verdict verdict =
        check_power_cuts(recorded.before, recorded.effects, RequestFolder::kName, old, made,
                         {Stands::nothing, Stands::old_file, Stands::new_file, Stands::unfinished});
    report("unfinished file removed meanwhile", verdict);
    EXPECT_EQ(verdict.faults, 0u) << verdict.first_fault;
}

// The checker finds the mixed files of an in-place order that lacks one of its syncs: a new
// header over old rows without the sync after the rows, new rows under the old, finished
// header without the sync after the mark.
TEST(OverlaySavePowerCutChecker, FindsTheMixedFileOfAnInPlaceOrderWithoutItsSync) {
    TempDir dir;
    const std::string name = dir.file(kName);
    const Bytes old = old_overlay(32);
    tessorin_test::write_file(name, old);
    const PatternMatrix picture(40, kRowBytes);
    const Bytes made = overlay_of(picture);
    const Recorded recorded = record(dir, [&] {
        const SaveWay way(Way::in_place);
        return overlay_save(picture.get(), name.c_str());
    });
    ASSERT_EQ(recorded.result, 0);
    std::vector<std::size_t> syncs;
    for (std::size_t i = 0; i < recorded.effects.size(); ++i) {
        if (recorded.effects[i].kind == FsEffect::Kind::sync) {
            syncs.push_back(i);
        }
    }
    ASSERT_EQ(syncs.size(), 3u) << "the mark, the rows and the header, each synced";

    const struct {
        const char *what;
        std::size_t sync;    // the one left out
        const Bytes &header; // what the mixed file begins with
    } cases[] = {{"no sync after the rows", syncs[1], made},
                 {"no sync after the mark", syncs[0], old}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FsEffect> broken = recorded.effects;
        broken.erase(broken.begin() + static_cast<std::ptrdiff_t>(c.sync));
        const Verdict verdict =
            check_power_cuts(recorded.before, broken, kName, old, made,
                             {Stands::old_file, Stands::new_file, Stands::unfinished});
        EXPECT_GT(verdict.faults, 0u);
        EXPECT_TRUE(std::any_of(verdict.served_wrongly.begin(), verdict.served_wrongly.end(),
                                [&](const Bytes &served) {
                                    return served.size() >= tsr::kOverlayHeaderBytes &&
                                           std::equal(c.header.begin(),
                                                      c.header.begin() + tsr::kOverlayHeaderBytes,
                                                      served.begin());
                                }))
            << "no served file with that header over rows of the other file";
    }
}

} // namespace
