#!/usr/bin/env bash
# The device builds, one table of builds and emulated cores (docs/device-builds.md explains
# each). For a row it configures the build in build/device/NAME (Release, warnings as
# errors), builds it, runs what the row says under qemu-mipsel, then checks the machine code
# and the C library versions the build needs:
#
#   suite    the whole suite under the emulated core, with the build's own C library
#            (a musl row of Debian's gcc: dynamic programs under musl's loader)
#   package  the library alone, its shared-object checks, and a C program that loads it
#            under the emulated core (on Debian's glibc, which is release 2, hard float)
#   library  the library alone and its shared-object checks: nothing here runs its userland
#
#   elf    a 32-bit little-endian MIPS object of the row's release, float ABI and NaN mode
#   r1     no instruction that only release 2 has (in the library and every test program)
#   soft   no FPU instruction
#   glibc  no symbol version above the row's glibc minimum
#   musl   (Debian's gcc with musl) the test programs and the installed library's consumer
#          load with musl's loader and need no library but musl's, the stand-in and ours
#
# A row with a kernel (Debian's toolchain only) runs qemu-mipsel under the launcher
# tests/device/linux_KERNEL.c, built here with the host's gcc, so that the suite meets that
# kernel's system calls instead of this machine's.
#
#   bash scripts/device_matrix.sh list          NAME<TAB>LABEL for every row
#   bash scripts/device_matrix.sh run NAME      build, run and check one row
#   bash scripts/device_matrix.sh flags NAME    the row's CMake arguments
#
# Run as root, it first installs what it needs when it is missing: Debian's cross toolchain
# and emulator, Debian's musl for mipsel for the row that uses it, and the Zig toolchain
# (scripts/zig_toolchain.sh) into its cache.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

# name                    toolchain   isa float libc  glibc cpu  runs    kernel
rows=(
    "debian-r2-hard           debian      r2  hard  glibc 2.33  74Kf suite   -"
    "debian-r2-hard-linux3.10 debian      r2  hard  glibc 2.33  74Kf suite   3.10"
    "r2-hard-glibc            zig         r2  hard  glibc 2.17  74Kf package -"
    "r1-soft-glibc            zig         r1  soft  glibc 2.17  -    library -"
    "r1-soft-musl             zig         r1  soft  musl  -     4Kc  suite   -"
    "r2-soft-musl             zig         r2  soft  musl  -     24Kc suite   -"
    "r2-hard-musl             zig         r2  hard  musl  -     74Kf suite   -"
    "r2-hard-musl-shared      debian-musl r2  hard  musl  -     74Kf suite   -"
)

# Release 2 added these to MIPS32: bit-field insert and extract, sign extension of bytes and
# halves, byte swaps in halves, rotations, interrupt and shadow-register control, the
# instruction-cache sync, hazard-barrier jumps, the high half of 64-bit FPU registers, the
# indexed FPU loads and stores, and fused multiply-add on FPU registers. (rdhwr is not on
# the list: the Linux kernel emulates it on release-1 cores, and musl reads the thread
# pointer with it; ehb is a no-op on release 1.)
release2_only='^(ext|ins|seb|seh|wsbh|rotr|rotrv|di|ei|rdpgpr|wrpgpr|synci|jalr\.hb|jr\.hb|mfhc1|mthc1|[ls][dwu]xc1|n?madd\.[sd]|n?msub\.[sd]|prefx)$'
# Every FPU instruction: loads, stores and moves of FPU registers and its control register,
# branches and moves on its conditions, and the arithmetic on .s, .d and .ps operands.
fpu='^(lwc1|swc1|ldc1|sdc1|[ls][dwu]xc1|mfc1|mtc1|mfhc1|mthc1|cfc1|ctc1|bc1[ft]l?|movf|movt|.*\.(s|d|ps))$'

row() {
    local want=$1 line
    for line in "${rows[@]}"; do
        read -r name toolchain isa float libc glibc cpu runs kernel <<<"$line"
        [[ $name == "$want" ]] && return 0
    done
    echo "device_matrix.sh: no build named $want" >&2
    exit 2
}

label() {
    local what="$isa $float $libc"
    [[ $libc == glibc ]] && what+=" $glibc"
    [[ $toolchain == debian ]] && what+=", Debian g++"
    [[ $toolchain == debian-musl ]] && what+=", Debian gcc, shared library"
    [[ $runs == suite ]] || what+=", library only"
    [[ $kernel == - ]] || what+=", Linux $kernel"
    if [[ $cpu == - ]]; then
        echo "build ($what)"
    else
        echo "$cpu ($what)"
    fi
}

flags() {
    local zig_dir file
    if [[ $toolchain == debian ]]; then
        echo "-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/mipsel-linux-gnu.cmake"
    else
        # The Zig rows' compiler; the musl row of Debian's gcc takes its tests' libc++ from it.
        zig_dir=$(bash scripts/zig_toolchain.sh) || {
            echo "device_matrix.sh: the Zig toolchain for $name is not there (see above)" >&2
            return 1
        }
        file=zig-mipsel
        [[ $toolchain == debian-musl ]] && file=mipsel-linux-musl
        echo "-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/$file.cmake"
        echo "-DTESSORIN_ZIG_DIR=$zig_dir"
        if [[ $toolchain == zig ]]; then
            echo "-DTESSORIN_MIPS_ISA=$isa"
            echo "-DTESSORIN_MIPS_FLOAT=$float"
            echo "-DTESSORIN_MIPS_LIBC=$libc"
            [[ $libc == glibc ]] && echo "-DTESSORIN_GLIBC_MIN=$glibc"
        fi
    fi
    [[ $cpu == - ]] || echo "-DTESSORIN_QEMU_CPU=$cpu"
    [[ $kernel == - ]] || echo "-DTESSORIN_QEMU_LAUNCHER=$PWD/$(launcher)"
}

build_folder() {
    echo "build/device/$name"
}

# The row's launcher, which makes the host's kernel answer as the row's kernel would: a host
# program of tests/device/ in the row's build folder.
launcher() {
    echo "$(build_folder)/linux_${kernel//./_}"
}

# Builds the launcher with the host's compiler, warnings as errors.
build_launcher() {
    local program source
    program=$(launcher)
    source=tests/device/${program##*/}.c
    if [[ $toolchain != debian || ! -f $source ]]; then
        echo "device_matrix.sh: $name: no launcher for Linux $kernel with the $toolchain toolchain" >&2
        exit 2
    fi
    mkdir -p "${program%/*}"
    gcc -std=gnu11 -O2 -Wall -Wextra -Werror -o "$program" "$source"
    echo "launcher: $program (from $source)"
}

# The machine code to check: the library where it is built, and every test program.
checked_files() {
    local dir=$1
    if [[ -f $dir/src/libtessorin.so ]]; then
        echo "$dir/src/libtessorin.so"
    fi
    if [[ $runs == suite ]]; then
        find "$dir/tests" -maxdepth 2 -type f -name '*_tests' -perm -u+x | sort
    fi
}

# check_mnemonics WHAT PATTERN FILE...: fails, listing them, when any instruction of the
# files matches PATTERN.
check_mnemonics() {
    local what=$1 pattern=$2 file found
    shift 2
    for file in "$@"; do
        found=$(mipsel-linux-gnu-objdump -d --no-show-raw-insn "$file" |
                awk -F'\t' 'NF >= 2 { print $2 }' | awk '{ print $1 }' |
                grep -E "$pattern" | sort | uniq -c || true)
        if [[ -n $found ]]; then
            echo "device_matrix.sh: $file holds $what:" >&2
            echo "$found" >&2
            return 1
        fi
    done
    echo "no $what in: $*"
}

# The highest GLIBC_ version a file asks for must not pass the row's minimum.
check_glibc() {
    local file=$1 highest
    highest=$(mipsel-linux-gnu-readelf -V -W "$file" | grep -oE 'Name: GLIBC_[0-9][0-9.]*' |
              sed 's/Name: GLIBC_//' | sort -V | tail -n 1)
    if [[ -z $highest ]]; then
        echo "device_matrix.sh: $file asks for no glibc version" >&2
        return 1
    fi
    if [[ $(printf '%s\n%s\n' "$highest" "$glibc" | sort -V | tail -n 1) != "$glibc" ]]; then
        echo "device_matrix.sh: $file needs GLIBC_$highest, above the minimum $glibc:" >&2
        mipsel-linux-gnu-objdump -T "$file" | grep -E "GLIBC_$highest\b" >&2
        return 1
    fi
    echo "glibc: $file needs GLIBC_$highest at most (minimum $glibc)"
}

# check_elf FILE...: each file is code for the row's device: a 32-bit little-endian MIPS
# object of the row's release and float ABI, with the legacy NaN encoding that Debian's
# mipsel port and the emulated cores use. A build that fell back to another compiler fails
# here, whatever its tests said.
check_elf() {
    local file header flags arch fp
    [[ $isa == r2 ]] && arch=mips32r2 || arch=mips32
    [[ $float == hard ]] && fp='Hard float' || fp='Soft float'
    for file in "$@"; do
        header=$(mipsel-linux-gnu-readelf -h -A "$file")
        flags=$(sed -n 's/^ *Flags: *//p' <<<"$header")
        if ! grep -q 'Class: *ELF32' <<<"$header" ||
            ! grep -q "Data: *2's complement, little endian" <<<"$header" ||
            ! grep -q 'Machine: *MIPS R3000' <<<"$header" ||
            [[ ,$flags, != *", $arch,"* || $flags == *nan2008* ]] ||
            ! grep -q "FP ABI: *$fp" <<<"$header"; then
            echo "device_matrix.sh: $file is not a 32-bit little-endian MIPS $isa $float-float object:" >&2
            grep -E 'Class|Data|Machine|Flags|FP ABI' <<<"$header" >&2
            return 1
        fi
    done
    echo "ELF: 32-bit little-endian MIPS, $arch, $fp, legacy NaN: $*"
}

# check_musl_programs DIR: the test programs, and the consumer that the install test built
# against the installed library, are dynamic programs of musl's loader that need musl's
# libc.so and only the project's libraries beside it (no C++ library, no glibc); the
# consumer needs libtessorin.so.
check_musl_programs() {
    local dir=$1 file details needed consumer=$1/tests/package/install_test/find_package_consumer/consumer
    local -a programs
    mapfile -t programs < <(find "$dir/tests" -maxdepth 2 -type f -name '*_tests' -perm -u+x | sort)
    programs+=("$consumer")
    for file in "${programs[@]}"; do
        details=$(mipsel-linux-gnu-readelf -l -d -W "$file")
        needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' <<<"$details" | sort | tr '\n' ' ')
        if ! grep -q 'Requesting program interpreter: /lib/ld-musl-mipsel.so.1\]' <<<"$details" ||
            [[ " $needed" != *" libc.so "* ]] ||
            grep -qvxE 'libc\.so|libmardel\.so|libtessorin\.so' < <(tr ' ' '\n' <<<"${needed% }") ||
            [[ $file == "$consumer" && " $needed" != *" libtessorin.so "* ]]; then
            echo "device_matrix.sh: $file is not a dynamic musl program of the project's libraries:" >&2
            grep -E 'interpreter|NEEDED' <<<"$details" >&2
            return 1
        fi
    done
    echo "musl: ${#programs[@]} programs load with /lib/ld-musl-mipsel.so.1 and need only libc.so and ours"
}

run_row() {
    local dir files=() configure_text
    local -a configure
    dir=$(build_folder)
    configure_text=$(flags)
    mapfile -t configure <<<"$configure_text"
    printf '==== device build %s: %s\n' "$name" "$(label)"
    [[ $kernel == - ]] || build_launcher
    configure_build device_matrix.sh "$dir" -S . -DCMAKE_BUILD_TYPE=Release -DTESSORIN_WERROR=ON \
        "${configure[@]}"
    case $runs in
        suite)
            if [[ $toolchain == zig ]]; then
                cmake --build "$dir" -j "$(nproc)" --target tessorin_tests
            else
                cmake --build "$dir" -j "$(nproc)"
            fi
            ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
            ;;
        package)
            cmake --build "$dir" -j "$(nproc)" --target tessorin mardel
            ctest --test-dir "$dir" --output-on-failure -R '^(SharedObject|Install)\.'
            ;;
        library)
            cmake --build "$dir" -j "$(nproc)" --target tessorin mardel
            ctest --test-dir "$dir" --output-on-failure -R '^SharedObject\.'
            ;;
    esac
    local files_text
    files_text=$(checked_files "$dir")
    mapfile -t files <<<"$files_text"
    check_elf "${files[@]}"
    if [[ $isa == r1 ]]; then
        check_mnemonics "release-2 instructions" "$release2_only" "${files[@]}"
    fi
    if [[ $float == soft ]]; then
        check_mnemonics "FPU instructions" "$fpu" "${files[@]}"
    fi
    if [[ $libc == glibc ]]; then
        check_glibc "$dir/src/libtessorin.so"
    fi
    if [[ $toolchain == debian-musl ]]; then
        check_musl_programs "$dir"
    fi
}

# Debian's musl for mipsel, for the row that uses it. musl-dev:mipsel needs the amd64 cross
# gcc and musl:mipsel only, not libc6:mipsel, whose version would have to match the host's
# libc6 exactly. A :mipsel package needs the architecture in dpkg's list first.
install_musl() {
    if ! dpkg --print-foreign-architectures | grep -qx mipsel; then
        if [[ $(id -u) -ne 0 ]]; then
            echo "device_matrix.sh: $name needs musl-dev:mipsel; run as root, or add the" \
                 "mipsel architecture (dpkg --add-architecture mipsel) and install it" >&2
            exit 1
        fi
        dpkg --add-architecture mipsel
    fi
    install_missing device_matrix.sh musl-dev:mipsel
}

case ${1:-} in
    list)
        for line in "${rows[@]}"; do
            read -r name toolchain isa float libc glibc cpu runs kernel <<<"$line"
            printf '%s\t%s\n' "$name" "$(label)"
        done
        ;;
    flags)
        row "$2"
        flags
        ;;
    run)
        row "$2"
        install_missing device_matrix.sh cmake make gcc g++-mipsel-linux-gnu \
            binutils-mipsel-linux-gnu qemu-user
        [[ $toolchain == debian-musl ]] && install_musl
        run_row
        ;;
    *)
        echo "usage: device_matrix.sh list | run NAME | flags NAME" >&2
        exit 2
        ;;
esac
