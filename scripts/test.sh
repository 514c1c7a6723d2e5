#!/usr/bin/env bash
# The test command. On a fresh Debian 12 machine, run as root, it installs the packages the
# build needs when they are missing, then configures, builds and runs the whole test suite
# four times, each in its own build folder, and stops at the first failure:
#
#   host     build/test-host   plain build
#   asan     build/test-asan   AddressSanitizer with UndefinedBehaviorSanitizer, leak checks on
#   tsan     build/test-tsan   ThreadSanitizer
#   mips     build/test-mips   cross-built for the device (32-bit MIPS, little-endian) and run
#                              under the user-mode emulator
#
# Build folders are reused, so a second run builds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

jobs=$(nproc)
packages=(cmake make g++ libgtest-dev libgmock-dev googletest libpng-dev pkg-config binutils
          g++-mipsel-linux-gnu qemu-user)
suites=(host asan tsan mips)

# A heading, set off from the output before it.
banner() {
    printf '\n==== %s\n\n' "$*"
}


# run_suite NAME TITLE [--env NAME=VALUE]... [CMAKE_ARGUMENT]...
# Configures, builds and runs the whole suite in build/test-NAME, with the environment
# assignments in effect for the tests.
run_suite() {
    local name=$1 title=$2
    shift 2
    local dir=build/test-$name configure=() environment=()
    while (($#)); do
        if [[ $1 == --env ]]; then
            environment+=("$2")
            shift 2
        else
            configure+=("$1")
            shift
        fi
    done
    banner "Suite $name: $title ($dir)"
    current=$name
    local started=$SECONDS
    cmake -S . -B "$dir" "${configure[@]}"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && env "${environment[@]}" "${wrapper[@]}" ctest --output-on-failure -j "$jobs")
    seconds[$name]=$((SECONDS - started))
    current=
}

# ThreadSanitizer maps its shadow memory at fixed addresses, which a kernel with more
# address randomisation than GCC 12's run time knows can collide with; then the suite runs
# with randomisation off.
tsan_wrapper() {
    local bits
    bits=$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)
    if ((bits > 28)); then
        wrapper=(setarch "$(uname -m)" -R)
    fi
}

# The device's library, stripped as it would be copied onto the device.
device_library_size() {
    local library=build/test-mips/src/libtessorin.so stripped
    [[ -f $library ]] || return 0
    stripped=$(mktemp)
    mipsel-linux-gnu-strip -o "$stripped" "$library"
    echo "libtessorin.so for the device (MIPS, stripped): $(stat -c %s "$stripped") bytes"
    rm -f "$stripped"
}

summary() {
    local status=$? name
    banner "Summary"
    if [[ ${current:-} == setup ]]; then
        echo "  installing the missing packages FAILED"
    fi
    for name in "${suites[@]}"; do
        if [[ -n ${seconds[$name]:-} ]]; then
            printf '  %-5s passed  (%d s)\n' "$name" "${seconds[$name]}"
        elif [[ $name == "${current:-}" ]]; then
            printf '  %-5s FAILED\n' "$name"
        else
            printf '  %-5s not run\n' "$name"
        fi
    done
    if ((status == 0)); then
        device_library_size
        echo "All ${#suites[@]} suites passed."
    else
        echo "Stopped at the first failure (exit status $status)."
    fi
}

declare -A seconds=()
current=setup
wrapper=()
trap summary EXIT

install_missing test.sh "${packages[@]}"
current=

run_suite host "plain build"

run_suite asan "AddressSanitizer and UndefinedBehaviorSanitizer" \
    -DTESSORIN_SANITIZER=address \
    --env ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:abort_on_error=1 \
    --env UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

tsan_wrapper
run_suite tsan "ThreadSanitizer" \
    -DTESSORIN_SANITIZER=thread \
    --env TSAN_OPTIONS=halt_on_error=1
wrapper=()

run_suite mips "32-bit MIPS little-endian under the emulator" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mipsel-linux-gnu.cmake" \
    -DTESSORIN_BUILD_TOOLS=OFF
