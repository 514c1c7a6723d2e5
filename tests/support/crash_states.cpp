/*
 * Turns a recorded list of file-system effects into the folder contents that could be found after
 * a cut. Replay plays the effects one by one on an in-memory Moment, which holds file contents and
 * a log of changes to names and sizes. For a chosen prefix of that log, names_after works out
 * which names exist and how long their files are, and folder_of fills in the bytes from the synced
 * and the current contents. for_each_crash_state combines each cut point with the possible
 * prefixes and page subsets, while state_after takes the end of the log and the current contents.
 * The snapshot from folder_before has to be taken before the effects are recorded, as the replay
 * starts from it.
 */
#include "support/crash_states.h"

#include "support/temp_dir.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace tessorin_test {

namespace {

// Pages of lost data are tried in every subset: a bound keeps the count of states small.
constexpr std::size_t kMostPagesTried = 12;

// A file made during the recording starts with empty contents and size 0, so until it is synced
// its durable side reads as nothing but zeros.
struct ModelFile {
    mode_t type = S_IFREG;
    std::vector<uint8_t> durable; // the bytes as at the last sync, or as they stood before
    std::vector<uint8_t> now;
    std::set<std::size_t> dirty; // pages written since the last sync
    off_t size_before = 0;       // the size that persists while no change of it has
};

// One entry of the metadata log. `file` is an index into Moment::files. Names are changed by
// `name`, `unname` and `rename`, of which only `name` needs the index, since the other two act on
// what stands under the name at that point.
struct MetaOp {
    enum class Kind { name, unname, rename, size };
    Kind kind = Kind::name;
    std::string name;
    std::string to;
    int file = -1;
    off_t size = 0;
};

// The model at one moment of the order.
struct Moment {
    // Files are only ever appended here, so an index held by a MetaOp or by Replay stays valid
    // after its file is renamed or unlinked.
    std::vector<ModelFile> files;
    std::vector<MetaOp> meta;
    // A count from the front of `meta`, which makes it the shortest prefix that a cut at this
    // moment may leave.
    std::size_t persisted = 0; // the metadata operations that persist whatever happens
};

std::string describe(const FsEffect &e) {
    switch (e.kind) {
    case FsEffect::Kind::create:
        return e.type == S_IFIFO ? "mkfifo " + e.name
               : e.name.empty()  ? std::string("create unnamed")
                                 : "create " + e.name;
    case FsEffect::Kind::write:
        return "write " + std::to_string(e.bytes.size()) + " at " + std::to_string(e.offset);
    case FsEffect::Kind::truncate:
        return "truncate to " + std::to_string(e.size);
    case FsEffect::Kind::sync:
        return e.data_only ? "fdatasync" : "fsync";
    case FsEffect::Kind::link:
        return "link " + e.name;
    case FsEffect::Kind::rename:
        return "rename " + e.name + " to " + e.to;
    case FsEffect::Kind::unlink:
        return "unlink " + e.name;
    }
    return "?";
}

// Plays the effects on the model, one at a time.
class Replay {
  public:
    // Iterating the map numbers the files that stood before as 0, 1, 2 in name order. names_after
    // and folder_of rely on the same numbering, so the three must change together.
    explicit Replay(const FolderBefore &before) : folder_(before.folder) {
        for (const auto &[name, id] : before.files) {
            const CrashEntry &entry = before.entries.at(name);
            ModelFile file;
            file.type = entry.type;
            file.durable = entry.bytes;
            file.now = entry.bytes;
            file.size_before = static_cast<off_t>(entry.bytes.size());
            add(id, std::move(file));
        }
    }

    void apply(const FsEffect &e) {
        // Writes, truncates, syncs and unnamed creates carry no folder, so they pass this check.
        // An effect on a name elsewhere would corrupt the model of this one folder, hence the
        // exception.
        if (e.kind != FsEffect::Kind::write && e.kind != FsEffect::Kind::truncate &&
            e.kind != FsEffect::Kind::sync &&
            !(e.kind == FsEffect::Kind::create && e.name.empty()) && !(e.folder == folder_)) {
            throw std::runtime_error("an effect outside the folder: " + describe(e));
        }
        // This is -1 for a file the model does not know. Writes, truncates and syncs of such a
        // file are skipped, because it has no name in this folder.
        const int file = file_of(e.file);
        switch (e.kind) {
        case FsEffect::Kind::create: {
            ModelFile made;
            made.type = e.type;
            const int id = add(e.file, std::move(made));
            // An unnamed file enters the model without a metadata operation, so it appears under
            // no name until a later link gives it one.
            if (!e.name.empty()) {
                moment_.meta.push_back({MetaOp::Kind::name, e.name, "", id, 0});
            }
            break;
        }
        case FsEffect::Kind::write:
            if (file >= 0) {
                write(file, e.offset, e.bytes);
            }
            break;
        case FsEffect::Kind::truncate:
            if (file >= 0) {
                truncate(file, e.size);
            }
            break;
        case FsEffect::Kind::sync:
            if (file >= 0) {
                ModelFile &f = moment_.files[file];
                f.durable = f.now;
                f.dirty.clear();
                // The prefix runs up to this file's last size change and takes every earlier
                // operation with it. With a create as operation 1 and a growing write as operation
                // 2, a sync raises the count to 2, so the name persists too. A file whose size
                // never changed has 0 here, and max then leaves the count alone.
                moment_.persisted = std::max(moment_.persisted, last_size_change_[file]);
            }
            break;
        case FsEffect::Kind::link:
            // names_after stores this index under the new name and folder_of uses it to look up
            // the file, so -1 must not get into the log.
            if (file < 0) {
                throw std::runtime_error("a link of a file not seen: " + describe(e));
            }
            moment_.meta.push_back({MetaOp::Kind::name, e.name, "", file, 0});
            break;
        case FsEffect::Kind::rename:
            moment_.meta.push_back({MetaOp::Kind::rename, e.name, e.to, file, 0});
            break;
        case FsEffect::Kind::unlink:
            // Only the name goes. The file stays in the model, so later effects through a
            // descriptor that is still open find it.
            moment_.meta.push_back({MetaOp::Kind::unname, e.name, "", file, 0});
            break;
        }
    }

    const Moment &moment() const { return moment_; }

  private:
    int add(FileId id, ModelFile file) {
        moment_.files.push_back(std::move(file));
        // Kept parallel to `files`: one element per file, with 0 meaning no size change yet.
        last_size_change_.push_back(0);
        const int model_id = static_cast<int>(moment_.files.size() - 1);
        ids_[{id.dev, id.ino}] = model_id; // an inode number used again is a new file
        return model_id;
    }

    int file_of(FileId id) const {
        const auto found = ids_.find({id.dev, id.ino});
        return found == ids_.end() ? -1 : found->second;
    }

    void set_size(int file, off_t size) {
        moment_.meta.push_back({MetaOp::Kind::size, "", "", file, size});
        // Taken after the push, so the value is a prefix length that includes this operation, not
        // its index.
        last_size_change_[file] = moment_.meta.size();
    }

    void write(int file, off_t offset, const std::vector<uint8_t> &bytes) {
        ModelFile &f = moment_.files[file];
        const std::size_t end = static_cast<std::size_t>(offset) + bytes.size();
        const bool grows = end > f.now.size();
        if (grows) {
            // Resizing fills any gap between the old end and the offset with zeros, as a hole in a
            // file reads.
            f.now.resize(end);
        }
        std::copy(bytes.begin(), bytes.end(), f.now.begin() + offset);
        // Marks each page the write touches, even in part. For 4000 bytes at offset 5000, `end` is
        // 9000, so the loop starts at page 1 and also marks page 2, which begins at 8192; page 3
        // begins at 12288 and stops it.
        for (std::size_t page = offset / kPageBytes; page * kPageBytes < end; ++page) {
            f.dirty.insert(page);
        }
        if (grows) {
            // An overwrite inside the file adds no metadata operation, so it can be lost only page
            // by page.
            set_size(file, static_cast<off_t>(end));
        }
    }

    // Pages past the new end are dropped unwritten; the one it cuts keeps zeros after it.
    void truncate(int file, off_t size) {
        ModelFile &f = moment_.files[file];
        const std::size_t end = static_cast<std::size_t>(size);
        // A cut inside a page changes that page's contents, so it counts as written. Cutting 9000
        // bytes to 5000 marks page 1, whereas a cut to 4096 falls on a page border and marks
        // nothing.
        if (end < f.now.size() && end % kPageBytes != 0) {
            f.dirty.insert(end / kPageBytes);
        }
        f.now.resize(end);
        // Rounds the new end up to the first page wholly past it. For 5000 that is page 2, so page
        // 1 stays dirty; for 4096 it is page 1.
        f.dirty.erase(f.dirty.lower_bound((end + kPageBytes - 1) / kPageBytes), f.dirty.end());
        set_size(file, size);
    }

    FileId folder_;
    std::map<std::pair<dev_t, ino_t>, int> ids_;
    Moment moment_;
    std::vector<std::size_t> last_size_change_; // per file: metadata operations up to it
};

// The names, and each file's size, once the first `count` metadata operations persisted.
struct Names {
    std::map<std::string, int> files;
    std::vector<off_t> sizes;
};

// Starts from the folder as it stood and replays the first `count` operations, so any prefix can
// be asked for without changing the Moment. `count` must not exceed the length of the log.
Names names_after(const FolderBefore &before, const Moment &moment, std::size_t count) {
    Names names;
    int id = 0;
    for (const auto &[name, file] : before.files) {
        names.files[name] = id++;
    }
    // Covers every model file, including those made after the chosen prefix, because `sizes` is
    // indexed by model file.
    for (const ModelFile &file : moment.files) {
        names.sizes.push_back(file.size_before);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const MetaOp &op = moment.meta[i];
        switch (op.kind) {
        case MetaOp::Kind::name:
            names.files[op.name] = op.file;
            break;
        case MetaOp::Kind::unname:
            names.files.erase(op.name);
            break;
        case MetaOp::Kind::rename: {
            const auto from = names.files.find(op.name);
            if (from != names.files.end()) {
                // The index is copied out first because erasing invalidates the iterator.
                // Assigning to the new name then replaces whatever file stood there.
                const int file = from->second;
                names.files.erase(from);
                names.files[op.to] = file;
            }
            break;
        }
        case MetaOp::Kind::size:
            names.sizes[op.file] = op.size;
            break;
        }
    }
    return names;
}

// The persisted size sets the length and the source is chosen per page. With size 5000 and page 1
// kept, bytes 0 to 4095 come from `durable` and 4096 to 4999 from `now`. Bytes past the end of the
// source are zeros, so a new 10-byte file whose size persisted but whose page was lost reads as
// ten zeros.
std::vector<uint8_t> persisted_bytes(const ModelFile &file, off_t size,
                                     const std::set<std::size_t> &pages_kept) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::vector<uint8_t> &from =
            pages_kept.count(i / kPageBytes) != 0 ? file.now : file.durable;
        bytes[i] = i < from.size() ? from[i] : 0;
    }
    return bytes;
}

CrashFolder folder_of(const FolderBefore &before, const Moment &moment, const Names &names,
                      const std::string &watched, const std::set<std::size_t> &pages_kept) {
    CrashFolder folder;
    for (const auto &[name, id] : names.files) {
        const ModelFile &file = moment.files[id];
        CrashEntry entry;
        entry.type = file.type;
        // The files that stood before are the model's first, in the order of their names.
        entry.untouched = static_cast<std::size_t>(id) < before.files.size() &&
                          std::next(before.files.begin(), id)->first == name;
        // Other kinds, such as a FIFO, keep an empty `bytes`.
        if (S_ISREG(file.type)) {
            entry.bytes = persisted_bytes(file, names.sizes[id],
                                          name == watched ? pages_kept : std::set<std::size_t>{});
        }
        folder[name] = std::move(entry);
    }
    return folder;
}

// `made` counts effects, so the last one made is at made - 1, and 0 needs wording of its own. The
// whole order is appended so that a failed check can be understood from this text alone.
std::string describe_cut(const std::vector<FsEffect> &effects, std::size_t made, std::size_t meta,
                         std::size_t meta_made, const std::set<std::size_t> &pages) {
    std::string cut = made == 0 ? std::string("cut before the first effect")
                                : "cut after effect " + std::to_string(made) + " of " +
                                      std::to_string(effects.size()) + " (" +
                                      describe(effects[made - 1]) + ")";
    cut += ", metadata operations persisted " + std::to_string(meta) + " of " +
           std::to_string(meta_made) + ", unsynced pages kept {";
    for (const std::size_t page : pages) {
        cut += " " + std::to_string(page);
    }
    cut += " }; the order:";
    for (std::size_t i = 0; i < effects.size(); ++i) {
        cut += "\n  " + std::to_string(i + 1) + ". " + describe(effects[i]);
    }
    return cut;
}

CrashEntry entry_of(const std::string &path) {
    struct stat status {};
    // lstat describes the entry itself, so a symbolic link is reported as a link and not as its
    // target. Only regular files are read, since opening a FIFO for reading can block.
    if (lstat(path.c_str(), &status) != 0) {
        throw std::runtime_error("cannot look at " + path);
    }
    CrashEntry entry;
    entry.type = status.st_mode & S_IFMT;
    if (S_ISREG(status.st_mode)) {
        entry.bytes = read_file(path);
    }
    return entry;
}

} // namespace

FolderBefore folder_before(const std::string &folder) {
    FolderBefore before;
    struct stat status {};
    // stat follows a symbolic link, giving the identity of the real folder. The recorder
    // identifies folders the same way, which lets Replay compare the two.
    if (stat(folder.c_str(), &status) != 0) {
        throw std::runtime_error("cannot look at " + folder);
    }
    before.folder = {status.st_dev, status.st_ino};
    for (const std::string &name : entries_of(folder)) {
        const std::string path = folder + "/" + name;
        if (lstat(path.c_str(), &status) != 0) {
            throw std::runtime_error("cannot look at " + path);
        }
        before.files[name] = {status.st_dev, status.st_ino};
        before.entries[name] = entry_of(path);
        before.entries[name].untouched = true;
    }
    return before;
}

// Leaves `untouched` false, as state_after does, so the results of the two can be compared with
// ==.
CrashFolder folder_now(const std::string &folder) {
    CrashFolder now;
    for (const std::string &name : entries_of(folder)) {
        now[name] = entry_of(folder + "/" + name);
    }
    return now;
}

// The result counts calls of `check`, and the same state may come up more than once. For an empty
// folder where the watched file is created and then given 10 bytes without a sync, the cuts yield
// 1, 2 and 4 states, 7 in all.
std::size_t for_each_crash_state(
    const FolderBefore &before, const std::vector<FsEffect> &effects, const std::string &watched,
    const std::function<void(const CrashFolder &state, const std::string &cut)> &check) {
    Replay replay(before);
    std::size_t states = 0;
    // Runs to effects.size() inclusive: 0 is the cut before anything happened, the last value the
    // cut after everything did.
    for (std::size_t made = 0; made <= effects.size(); ++made) {
        if (made > 0) {
            replay.apply(effects[made - 1]);
        }
        const Moment &moment = replay.moment();
        for (std::size_t meta = moment.persisted; meta <= moment.meta.size(); ++meta) {
            const Names names = names_after(before, moment, meta);
            std::vector<std::size_t> lost;
            const auto under = names.files.find(watched);
            if (under != names.files.end()) {
                for (const std::size_t page : moment.files[under->second].dirty) {
                    // A page that begins at or past the persisted size cannot show in the file, so
                    // trying it would only repeat states.
                    if (page * kPageBytes < static_cast<std::size_t>(names.sizes[under->second])) {
                        lost.push_back(page);
                    }
                }
            }
            // The number of subsets doubles with each page; twelve pages already give 4096 for a
            // single prefix.
            if (lost.size() > kMostPagesTried) {
                throw std::runtime_error("too many unsynced pages to try every subset");
            }
            // Each bit of `subset` stands for one element of `lost`. With pages 0 and 2 lost, the
            // value 2 keeps only page 2. With no page lost, or the watched name absent, the loop
            // still runs once, for the empty set.
            for (std::size_t subset = 0; subset < (std::size_t{1} << lost.size()); ++subset) {
                std::set<std::size_t> kept;
                for (std::size_t i = 0; i < lost.size(); ++i) {
                    if ((subset >> i & 1) != 0) {
                        kept.insert(lost[i]);
                    }
                }
                ++states;
                check(folder_of(before, moment, names, watched, kept),
                      describe_cut(effects, made, meta, moment.meta.size(), kept));
            }
        }
    }
    return states;
}

CrashFolder state_after(const FolderBefore &before, const std::vector<FsEffect> &effects) {
    Replay replay(before);
    for (const FsEffect &effect : effects) {
        replay.apply(effect);
    }
    const Moment &moment = replay.moment();
    // Applies the full log whether or not anything was synced, and the bytes below come from `now`
    // for the same reason.
    const Names names = names_after(before, moment, moment.meta.size());
    CrashFolder after;
    for (const auto &[name, id] : names.files) {
        CrashEntry entry;
        entry.type = moment.files[id].type;
        if (S_ISREG(entry.type)) {
            entry.bytes = moment.files[id].now;
            entry.bytes.resize(static_cast<std::size_t>(names.sizes[id]));
        }
        after[name] = std::move(entry);
    }
    return after;
}

} // namespace tessorin_test
