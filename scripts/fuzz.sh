#!/usr/bin/env bash
# The fuzz harness. Installs clang and its sanitizer run time when they are missing (as
# root), builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into build/fuzz, generates the seed corpus and runs all targets
# at once for a bounded time. Any crash, leak, sanitizer report, broken invariant or hang
# (an input running 10 s) fails the run; the input is kept in build/fuzz/artifacts.
#
#   scripts/fuzz.sh --smoke           each target for 5 s, from the seeds alone
#   scripts/fuzz.sh [--time SECONDS]  each target for SECONDS (600 unless given), from the
#                                     seeds and the inputs that earlier runs kept in
#                                     build/fuzz/corpus
#
# Each input of the request target works in a fresh folder in a folder of the run's own,
# which is removed afterwards, under $TMPDIR or else /dev/shm: every overlay built is synced
# to its file system.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

build=build/fuzz
targets=(overlay_scale request tool_text tool_png)
seconds=600
smoke=

usage() {
    echo "usage: scripts/fuzz.sh [--smoke | --time SECONDS]" >&2
    exit 2
}

while (($#)); do
    case $1 in
        --smoke) smoke=yes; seconds=5 ;;
        --time) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || usage; seconds=$2; shift ;;
        *) usage ;;
    esac
    shift
done

build_steps() {
    configure_build fuzz.sh "$build" -S . -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSORIN_SANITIZER=address \
        -DTESSORIN_BUILD_FUZZ=ON -DTESSORIN_BUILD_TESTS=OFF -DTESSORIN_BUILD_TOOLS=OFF &&
        cmake --build "$build" -j "$(nproc)" --target make_seeds "${targets[@]/%/_fuzz}"
}

build_targets() {
    echo "== Building the fuzz targets into $build"
    build_logged fuzz "$build" build_steps
}

# run_target NAME CORPUS: runs NAME_fuzz for $seconds on CORPUS (where it keeps new inputs)
# and the seeds; its output goes to $build/logs/NAME.log.
run_target() {
    local name=$1 corpus=$2
    mkdir -p "$corpus" "$build/artifacts"
    timeout $((seconds + 120)) "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
        "$corpus" "$build/seeds/$name" >"$build/logs/$name.log" 2>&1
}

install_missing fuzz.sh cmake make clang libclang-rt-14-dev libpng-dev
build_targets
rm -rf "$build/seeds" "$build/logs"
mkdir -p "$build/logs"
"$build/fuzz/make_seeds" "$build/seeds"
temp_base=${TMPDIR:-}
if [[ -z $temp_base && -d /dev/shm && -w /dev/shm ]]; then
    temp_base=/dev/shm
fi
TMPDIR=$(mktemp -d "${temp_base:-/tmp}/tessorin-fuzz-XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

echo "== Fuzzing ${targets[*]} for $seconds s each"
declare -A pids=()
for name in "${targets[@]}"; do
    if [[ -n $smoke ]]; then
        corpus=$build/smoke-corpus/$name
        rm -rf "$corpus"
    else
        corpus=$build/corpus/$name
    fi
    run_target "$name" "$corpus" &
    pids[$name]=$!
done

failed=0
for name in "${targets[@]}"; do
    if wait "${pids[$name]}"; then
        printf '  %-14s %s\n' "$name" "$(grep -E '^#[0-9]+[[:space:]]+DONE' "$build/logs/$name.log" | tail -n 1)"
    else
        failed=1
        printf '  %-14s FAILED; the whole log is %s\n' "$name" "$build/logs/$name.log"
        grep -E 'invariant broken|ERROR:|SUMMARY:|Test unit written' "$build/logs/$name.log" >&2 || true
    fi
done
exit $failed
