/*
 * Gives a test a folder of its own and helpers to fill, list and read files. The folder exists
 * from the construction of a TempDir until its destructor deletes the whole tree. The free
 * functions take complete paths and so work outside such a folder too.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <stdexcept>
#include <unistd.h>

namespace tessorin_test {

TempDir::TempDir() {
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; used as it stands, it would put the folder directly under
    // the root.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessorin-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // FTW_DEPTH visits a folder after its contents, so remove finds it empty. FTW_PHYS visits
    // symbolic links themselves, so files they point to outside the tree stay.
    nftw(
        path_.c_str(),
        [](const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::file(const std::string &name) const {
    return path_ + "/" + name;
}

std::vector<std::string> TempDir::entries() const {
    return entries_of(path_);
}

std::vector<std::string> entries_of(const std::string &folder) {
    DIR *d = opendir(folder.c_str());
    if (d == nullptr) {
        throw std::runtime_error("cannot list " + folder);
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared here and saved before closedir can change it.
    errno = 0;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    const int error = errno;
    closedir(d);
    if (error != 0) {
        throw std::runtime_error("cannot list " + folder + ": " + std::strerror(error));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void write_text(const std::string &path, const std::string &text) {
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    // In one piece: files of many megabytes are read byte by byte far too slowly under the
    // sanitizers.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}

} // namespace tessorin_test
