#!/usr/bin/env bash
# The device's figure: guest instructions per call and per output pixel of overlay_scale,
# beside libyuv's and libswscale's pipelines and a memcpy of the bitmap's pixel block, for
# the benchmark's jobs on its pictures, the real photos of scripts/photos.sh among them. It
# cross-builds the driver bench/device with the Release library into build/device-count,
# builds the instruction counter bench/device/insn_count (a plugin for qemu-mipsel) there
# with the host's gcc, counts each piece of work under qemu-mipsel by difference of two
# runs (REPS=1 and REPS=4: calls 2 to 4; with --quick REPS=1 and 2: call 2 alone) and
# prints a table of ratios. Run as root, it first installs the packages it needs when they
# are missing; Debian's mipsel builds of the peers are unpacked into the build folder, not
# installed.
#
#   bash scripts/device_count.sh [--quick] [--build NAME]
#
# --build NAME counts another device build of scripts/device_matrix.sh, one with a static
# musl userland (r1-soft-musl, r2-soft-musl, r2-hard-musl), on that row's emulated core, into
# build/device-count-NAME: the library and memcpy alone, as those builds have no peers.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

build=build/device-count
n1=1
n2=4
device_build=
while (($#)); do
    case $1 in
        --quick) n2=2 ;;
        --build)
            device_build=${2:?device_count.sh: --build needs a name}
            shift
            ;;
        *)
            echo "usage: device_count.sh [--quick] [--build NAME]" >&2
            exit 2
            ;;
    esac
    shift
done
# Debian's toolchain and the peers, or another build with its own core and no peers.
configure=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mipsel-linux-gnu.cmake")
peers=(libyuv libswscale memcpy)
targets=()
qemu_args=(-L /usr/mipsel-linux-gnu -E LD_LIBRARY_PATH=/lib)
if [[ -n $device_build ]]; then
    build=build/device-count-$device_build
    configure_text=$(bash scripts/device_matrix.sh flags "$device_build")
    mapfile -t configure <<<"$configure_text"
    cpu=$(printf '%s\n' "${configure[@]}" | sed -n 's/^-DTESSORIN_QEMU_CPU=//p')
    if ! printf '%s\n' "${configure[@]}" | grep -qx -- -DTESSORIN_MIPS_LIBC=musl; then
        echo "device_count.sh: $device_build is not a static musl build" >&2
        exit 2
    fi
    peers=(memcpy)
    qemu_args=(-cpu "$cpu")
    # Not the shared library, which Zig cannot link against musl (docs/device-builds.md).
    targets=(--target device_pictures)
fi

install_missing device_count.sh cmake make gcc g++-mipsel-linux-gnu qemu-user python3

# The peers for the device: Debian's mipsel builds of libyuv and libswscale and what they
# need, fetched by an apt of this build's own (mipsel package lists, an empty package
# database) and unpacked into $build/peers. Nothing is installed for mipsel, so the build
# machine's own packages may be at any version, security updates included. The C and C++
# run times are left out: the cross toolchain's own serve the driver.
fetch_peers() {
    local root=$build/peers apt=$build/peers-apt deb
    [[ -f $root/.complete ]] && return
    rm -rf "$root" "$apt"
    mkdir -p "$root" "$apt/lists/partial" "$apt/archives/partial"
    : >"$apt/status"
    local options=(-o APT::Architecture=mipsel -o APT::Architectures::=mipsel
                   -o Dir::State="$PWD/$apt" -o Dir::State::status="$PWD/$apt/status"
                   -o Dir::Cache="$PWD/$apt" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
    echo "device_count.sh: fetching Debian's mipsel libyuv and libswscale into $root" >&2
    apt-get "${options[@]}" update -qq >&2
    apt-get "${options[@]}" install --download-only -y -qq --no-install-recommends \
        libyuv-dev libswscale-dev >&2
    for deb in "$apt"/archives/*.deb; do
        case $(dpkg-deb -f "$deb" Package) in
            libc6 | libgcc-s1 | libstdc++6 | gcc-*-base) ;;
            *) dpkg-deb -x "$deb" "$root" ;;
        esac
    done
    rm -rf "$apt"
    touch "$root/.complete"
}
if [[ -z $device_build ]]; then
    fetch_peers
    configure+=(-DTESSORIN_PEER_ROOT="$PWD/$build/peers")
fi

photos=$PWD/build/photos
bash scripts/photos.sh "$photos"

counter=$PWD/$build/libinsn_count.so
build_steps() {
    configure_build device_count.sh "$build" -S bench/device "${configure[@]}" \
        -DCMAKE_BUILD_TYPE=Release -DTESSORIN_BENCH_PHOTOS="$photos" &&
        cmake --build "$build" -j "$(nproc)" "${targets[@]}" &&
        gcc -std=gnu11 -O2 -Wall -Wextra -Werror -shared -fPIC -fvisibility=hidden \
            -o "$counter" bench/device/insn_count/insn_count.c
}
build_logged device_count.sh "$build" build_steps

# guest_instructions REPS JOB WORK: the instructions of one run of the driver, which
# repeats WORK for JOB REPS times. Each run starts from the same state: the driver reads the
# pictures and writes nothing, and the emulator gets the same small environment every time.
guest_instructions() {
    local reps=$1 out=$build/count.txt word value
    shift
    rm -f "$out"
    if ! env -i PATH=/usr/bin:/bin REPS="$reps" qemu-mipsel "${qemu_args[@]}" \
            -plugin "$counter,outfile=$out" "$build/tessorin_device_count" "$@" \
            "$build/pictures" >"$build/count.log" 2>&1; then
        tail -n 20 "$build/count.log" >&2
        echo "device_count.sh: $* with REPS=$reps failed" >&2
        exit 1
    fi
    if ! read -r word value 2>/dev/null <"$out" || [[ $word != insns ]]; then
        echo "device_count.sh: no count from $* with REPS=$reps" >&2
        exit 1
    fi
    echo "$value"
}

counts=$build/counts.txt
: >"$counts"
# The peers' and the copy's work hardly depends on the picture: they are counted on the
# photo-like one alone, and so is a request that the cache answers.
while read -r job _; do
    works=(overlay_scale)
    [[ $job != *:photo ]] || works+=("${peers[@]}" tessorin_hit)
    for work in "${works[@]}"; do
        c1=$(guest_instructions "$n1" "$job" "$work")
        c2=$(guest_instructions "$n2" "$job" "$work")
        per_call=$(((c2 - c1) / (n2 - n1)))
        echo "$job $work: REPS=$n1 $c1, REPS=$n2 $c2, per call $per_call"
        echo "$job $work $per_call" >>"$counts"
    done
done <"$build/pictures/jobs.txt"
echo
python3 bench/device/count_table.py "$counts" "$build/pictures/jobs.txt"
