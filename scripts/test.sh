#!/usr/bin/env bash
# The test command. On a fresh Debian 12 machine, run as root, it installs the packages the
# build needs when they are missing, then runs these steps and stops at the first failure:
#
#   format   every C and C++ file as .clang-format says
#   host     build/test-host   the whole suite, plain build at the default build type
#   asan     build/test-asan   the suite under AddressSanitizer with UndefinedBehaviorSanitizer
#   tsan     build/test-tsan   the suite under ThreadSanitizer
#   device   build/device/*    the device builds of scripts/device_matrix.sh, one step per
#                              build, each named for the emulated core it runs on
#   then the commands of README.md and of the guides in docs/ (sorted by name), as written,
#   in a copy of the tree (build/readme): the demo against its transcript, the tool's fringe
#   measurement, the build by hand (host, Release) with its suite, the device build (32-bit
#   MIPS, Release) with its suite under the user-mode emulator, a short run of the fuzz
#   targets, the integrator's install and consumer builds, the example built and run on the
#   host and cross-built for the device, installed and run under the emulator, and the quick
#   runs of the benchmark and of the device's instruction counts.
#
# Warnings are errors throughout. Build folders are reused, so a second run builds only
# what changed; the documents' builds are configured afresh every time.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

jobs=$(nproc)
packages=(cmake make g++ libgtest-dev libgmock-dev googletest libpng-dev pkg-config binutils
          g++-mipsel-linux-gnu qemu-user clang-format man-db)
readme_copy=build/readme

# Every build below reads this at its first configure, the documents' commands included.
export TESSORIN_WERROR=ON

# The documents' tested blocks, as "FILE<TAB>LINE<TAB>MARKER" lines, in the order they run;
# the listing fails when a marker is used twice.
block_list=$(bash scripts/readme_blocks.sh list)
mapfile -t readme_blocks <<<"$block_list"

# The device builds, as "NAME<TAB>LABEL" lines; a step's name is "device LABEL".
row_list=$(bash scripts/device_matrix.sh list)
mapfile -t device_rows <<<"$row_list"

# The steps, in order, for the summary: the suites, then the documents' blocks that run.
steps=(format host asan tsan)
for row in "${device_rows[@]}"; do
    steps+=("device ${row#*$'\t'}")
done
for block in "${readme_blocks[@]}"; do
    case ${block##*$'\t'} in
        "run "* | "output-of "*) steps+=("${block##*$'\t'}") ;;
    esac
done

# A heading, set off from the output before it.
banner() {
    printf '\n==== %s\n\n' "$*"
}

# run_step NAME COMMAND...: runs the command as the step NAME, timing it for the summary.
run_step() {
    local name=$1 started=$SECONDS
    shift
    current=$name
    "$@"
    seconds[$name]=$((SECONDS - started))
    current=
}

# suite NAME TITLE [--env NAME=VALUE]... [CMAKE_ARGUMENT]...
# Configures, builds and runs the whole suite in build/test-NAME, with the environment
# assignments in effect for the tests.
suite() {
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
    configure_build test.sh "$dir" -S . -DTESSORIN_WERROR=ON "${configure[@]}"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && env "${environment[@]}" "${wrapper[@]}" ctest --output-on-failure -j "$jobs")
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

# The source tree as a fresh clone has it (no build/, out/ or .git), in $readme_copy.
# The copy's build/ is kept for its compiled objects, but every build cache in it is
# removed, so that each configure starts from the defaults as on a fresh clone.
copy_tree() {
    mkdir -p "$readme_copy"
    find "$readme_copy" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
    if [[ -d $readme_copy/build ]]; then
        find "$readme_copy/build" -name CMakeCache.txt -delete
    fi
    tar -C . --exclude=./build --exclude=./out --exclude=./.git -cf - . | tar -C "$readme_copy" -xf -
}

# Runs one block of shell commands of DOCUMENT in the copy, showing them first.
readme_run() {
    local document=$1 marker=$2 script
    script=$(bash scripts/readme_blocks.sh show "$marker")
    banner "$document: ${marker#run }"
    sed 's/^/$ /' <<<"$script"
    echo
    (cd "$readme_copy" && bash -euo pipefail -c "$script")
}

# Runs COMMAND in the copy and compares all it prints with the block of DOCUMENT at LINE.
readme_output_of() {
    local document=$1 line=$2 command=$3 expected actual
    expected=$(bash scripts/readme_blocks.sh show "output-of $command")
    banner "$document: $command, compared with $document"
    if ! actual=$(cd "$readme_copy" && bash -c "$command" 2>&1); then
        printf '%s\n' "$actual"
        return 1
    fi
    if ! diff -u --label "$document" --label "$command" <(printf '%s\n' "$expected") \
            <(printf '%s\n' "$actual"); then
        echo "test.sh: the output of $command differs from the block of $document at line" \
             "$line (above, - the block, + the output): where the change is meant, write the" \
             "output into that block" >&2
        return 1
    fi
    echo "the output matches $document's, line for line"
}

readme_commands() {
    local block document line marker
    copy_tree
    for block in "${readme_blocks[@]}"; do
        IFS=$'\t' read -r document line marker <<<"$block"
        case $marker in
            "run "*) run_step "$marker" readme_run "$document" "$marker" ;;
            "output-of "*)
                run_step "$marker" readme_output_of "$document" "$line" "${marker#output-of }" ;;
            "test "* | "usage "*) ;; # run by a test of the suite, or not commands
            *) echo "test.sh: note: the block at $document:$line is not run by this command" ;;
        esac
    done
}

# The device's library, stripped as it would be copied onto the device.
device_library_size() {
    local library=$readme_copy/build/mips/src/libtessorin.so stripped
    [[ -f $library ]] || return 0
    stripped=$(mktemp)
    mipsel-linux-gnu-strip -o "$stripped" "$library"
    echo "libtessorin.so for the device (MIPS, Release, stripped): $(stat -c %s "$stripped") bytes"
    rm -f "$stripped"
}

summary() {
    local status=$? name
    banner "Summary"
    if [[ ${current:-} == setup ]]; then
        echo "  installing the missing packages FAILED"
    fi
    for name in "${steps[@]}"; do
        if [[ -n ${seconds[$name]:-} ]]; then
            printf '  %-36s passed  (%d s)\n' "$name" "${seconds[$name]}"
        elif [[ $name == "${current:-}" ]]; then
            printf '  %-36s FAILED\n' "$name"
        else
            printf '  %-36s not run\n' "$name"
        fi
    done
    if ((status == 0)); then
        device_library_size
        echo "All ${#steps[@]} steps passed."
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

run_step format bash scripts/check_format.sh

run_step host suite host "plain build"

run_step asan suite asan "AddressSanitizer and UndefinedBehaviorSanitizer" \
    -DTESSORIN_SANITIZER=address \
    --env ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:abort_on_error=1 \
    --env UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

tsan_wrapper
run_step tsan suite tsan "ThreadSanitizer" \
    -DTESSORIN_SANITIZER=thread \
    --env TSAN_OPTIONS=halt_on_error=1
wrapper=()

for row in "${device_rows[@]}"; do
    run_step "device ${row#*$'\t'}" bash scripts/device_matrix.sh run "${row%%$'\t'*}"
done

readme_commands

