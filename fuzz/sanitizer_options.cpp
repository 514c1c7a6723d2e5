// Sanitizer settings built into the fuzz targets, so that a target run by hand behaves as in
// scripts/fuzz.sh: leaks are reported, and so is a broken invariant (abort), with its stack.
extern "C" const char *__asan_default_options() {
    return "detect_leaks=1:handle_abort=1";
}

extern "C" const char *__ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
