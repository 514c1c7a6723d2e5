// The library's calls to malloc (redirected here with --wrap=malloc) fail above 1 MiB, as
// they would on a device without the memory: the fuzzer then reaches the library's
// out-of-memory paths, and outputs that are valid but large (65532 x 65532 pixels are
// 8 GiB; a picture enlarged 256 times each way takes seconds under the sanitizers) cost no
// time, while outputs as wide or tall as the overlay file can describe (65532 x 4 pixels
// are 512 KiB) are still built. The fuzzer's and the targets' own allocations are not
// limited: they do not call malloc by name.
#include <cstddef>

namespace {

constexpr std::size_t kLimitBytes = std::size_t{1} << 20;

} // namespace

extern "C" void *__real_malloc(std::size_t size);

extern "C" void *__wrap_malloc(std::size_t size) {
    return size > kLimitBytes ? nullptr : __real_malloc(size);
}
