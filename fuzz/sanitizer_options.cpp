// Sanitizer settings built into the fuzz targets, so that a target run by hand behaves as in
// scripts/fuzz.sh. Allocations above 1 MiB fail as they would on a device without the
// memory: the fuzzer then reaches the library's out-of-memory paths, and outputs that are
// valid but large (65532 x 65532 pixels are 8 GiB; a picture enlarged 256 times each way
// takes seconds under the sanitizers) cost no time, while outputs as wide or tall as the
// overlay file can describe (65532 x 4 pixels are 512 KiB) are still built. A failed
// allocation returns null instead of ending the run; a broken invariant (abort) is reported
// with its stack.
extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1:detect_leaks=1:handle_abort=1";
}

extern "C" const char *__ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
