#!/usr/bin/env bash
# The benchmark command: builds libtessorin and bench/tessorin_bench in Release into
# build/bench, runs every benchmark (the jobs on the made pictures and on the real photos of
# scripts/photos.sh, the floor, the library's functions and the peers, see
# bench/tessorin_bench.cpp), keeps the results as build/bench/results.json and prints them
# as tables of ratios (bench/summary.py). Run as root, it first installs the packages it
# needs when they are missing.
#
#   bash scripts/bench.sh            medians of 5 repetitions of at least 0.1 s each
#   bash scripts/bench.sh --quick    one short repetition: checks that everything runs (CI)
#
# Any other argument goes to the benchmark binary, e.g. --benchmark_filter=720x576.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

build=build/bench
results=$build/results.json
settings=(--benchmark_repetitions=5 --benchmark_min_time=0.1)
if [[ ${1:-} == --quick ]]; then
    settings=(--benchmark_repetitions=1 --benchmark_min_time=0.01)
    shift
fi

install_missing bench.sh cmake make g++ pkg-config python3 libbenchmark-dev libyuv-dev \
    libswscale-dev

build_steps() {
    configure_build bench.sh "$build" -S . -DCMAKE_BUILD_TYPE=Release -DTESSORIN_BUILD_TOOLS=OFF \
        -DTESSORIN_BUILD_TESTS=OFF -DTESSORIN_BUILD_BENCH=ON &&
        cmake --build "$build" --target tessorin_bench -j "$(nproc)"
}
build_logged bench "$build" build_steps
bash scripts/photos.sh build/photos

TESSORIN_BENCH_PHOTOS=build/photos "$build/bench/tessorin_bench" "${settings[@]}" --benchmark_display_aggregates_only=true \
    --benchmark_out="$results" --benchmark_out_format=json "$@"
echo
python3 bench/summary.py "$results"
