// A fresh folder under the system's temporary directory, removed with its contents.
#ifndef TESSORIN_TESTS_SUPPORT_TEMP_DIR_H
#define TESSORIN_TESTS_SUPPORT_TEMP_DIR_H

#include <cstdint>
#include <string>
#include <vector>

namespace tessorin_test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string &name) const;
    // entries_of(path())
    std::vector<std::string> entries() const;

  private:
    std::string path_;
};

// Names of the entries in `folder`, sorted, without "." and "..".
std::vector<std::string> entries_of(const std::string &folder);

void write_file(const std::string &path, const std::vector<uint8_t> &bytes);
void write_text(const std::string &path, const std::string &text);
std::vector<uint8_t> read_file(const std::string &path);

} // namespace tessorin_test

#endif
