/*
 * Turns a colour-key file into a key or a reason for having none, and forms such a file's text.
 * read_key_file opens the file, copies its start if asked, then hands a stream to scan_key, whose
 * result key_of converts. The stream takes over the descriptor.
 */
#include "folder/overlay_folder.h"

#include "folder/examined_open.h"

#include <cerrno>

namespace tsr {

namespace {

ColourKey key_of(const KeyScan &scan) noexcept {
    if (scan.converted != 3) {
        // A partial scan gives kNoKey in every channel, not a half-filled key.
        return {};
    }
    return {scan.value[0], scan.value[1], scan.value[2]};
}

// Copies the file's first bytes without moving its offset.
void copy_start(int fd, char *start, std::size_t start_size) noexcept {
    const ssize_t n = retry_interrupted([&] { return ::pread(fd, start, start_size - 1, 0); });
    start[n > 0 ? static_cast<std::size_t>(n) : 0] = '\0';
}

} // namespace

// kKeyPattern, with %n noting where each field ends: it neither converts nor consumes.
KeyScan scan_key(std::FILE *text) noexcept {
    KeyScan scan;
    // "ff 0010" gives 255, 0 and 16, with ends 2, 5 and 7.
    const int converted = std::fscanf(text, "%02x%n%02x%n%02x%n", &scan.value[0], &scan.end[0],
                                      &scan.value[1], &scan.end[1], &scan.value[2], &scan.end[2]);
    scan.converted = converted < 0 ? 0 : converted;
    return scan;
}

KeyFile read_key_file(const char *name, char *start, std::size_t start_size) noexcept {
    KeyFile file;
    struct stat status {};
    Descriptor fd = open_regular_file(AT_FDCWD, name, &status);
    if (fd < 0) {
        file.error = errno;
        file.fault = errno == ENOENT ? KeyFault::missing
                     : errno == 0    ? KeyFault::not_regular
                                     : KeyFault::unreadable;
        return file;
    }
    if (start != nullptr && start_size > 0) {
        copy_start(fd, start, start_size);
    }
    std::FILE *text = fdopen(fd, "r");
    if (text == nullptr) {
        file.error = errno;
        file.fault = KeyFault::unreadable;
        return file;
    }
    // Released only after fdopen succeeds: fclose then closes it once, and the failure path above
    // still closes it.
    fd.release();
    file.scan = scan_key(text);
    // errno is taken before fclose can change it.
    file.error = std::ferror(text) ? errno : 0;
    std::fclose(text);
    file.key = key_of(file.scan);
    // A read error outranks three converted fields.
    file.fault = file.error != 0            ? KeyFault::unreadable
                 : file.scan.converted == 3 ? KeyFault::none
                                            : KeyFault::fields;
    return file;
}

void key_file_text(char (&text)[kKeyTextBytes], uint8_t r, uint8_t g, uint8_t b) noexcept {
    // Six digits, newline and NUL fill the 8 bytes exactly.
    std::snprintf(text, sizeof text, "%02x%02x%02x\n", r, g, b);
}

} // namespace tsr
