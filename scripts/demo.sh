#!/usr/bin/env bash
# The main job, from a fresh Debian machine to previews a person can open: installs the
# build's packages when they are missing (as root), builds libtessorin and tessorin-tool
# into build/demo, draws a sample overlay picture and imports it with a colour key into
# out/demo/overlay, renders it for two output resolutions, asks again to show the cache
# at work, and writes PNG previews of both overlay files under out/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

build=build/demo
out=out/demo
tool=$build/tools/tessorin-tool

# A heading, set off from the previous section's output by a blank line.
started=
section() {
    [[ -n $started ]] && echo
    started=yes
    echo "== $*"
}

# Prints the command as a user would type it, then runs it with the library's log
# messages (stderr) in place among the tool's own output.
run() {
    printf '$ tessorin-tool %s\n' "$*"
    "$tool" "$@" 2>&1
}


build_steps() {
    configure_build demo.sh "$build" -S . -DCMAKE_BUILD_TYPE=Release -DTESSORIN_BUILD_TESTS=OFF &&
        cmake --build "$build" -j "$(nproc)"
}

build_tool() {
    section "Building libtessorin and tessorin-tool into $build"
    build_logged demo "$build" build_steps
    echo "built $build/src/libtessorin.so and $tool"
}

install_missing demo.sh cmake make g++ libpng-dev pkg-config
build_tool
rm -rf "$out"
mkdir -p "$out"

section "A sample overlay: a picture of our own drawing, keyed with a colour it does not use"
run sample "$out/sample.png"
run import "$out/sample.png" "$out/overlay" --key auto

section "Rendering it for two output resolutions of a 1920x1080 display"
run render "$out/overlay" --target 1280x720 --max 1920x1080 --point 540,960
run render "$out/overlay" --target 720x576 --max 1920x1080 --point 540,960

section "Asking for 1280x720 again: the overlay file already there is the answer"
run render "$out/overlay" --target 1280x720 --max 1920x1080 --point 540,960

section "Previews of the overlay files"
run preview "$out/overlay/1280x720_1920x1080" "$out/preview-1280x720.png"
run preview "$out/overlay/720x576_1920x1080" "$out/preview-720x576.png"
run info "$out/overlay/720x576_1920x1080"

section "Done"
echo "Open $out/preview-1280x720.png and $out/preview-720x576.png to see the overlays;"
echo "$out/sample.png is the picture they were made from."
