# Sourced by the scripts: install_missing SCRIPT PACKAGE... installs the Debian packages
# that are not installed yet, with apt-get, when run as root; otherwise it names them and
# stops. The package lists are updated once, and only when something is missing. Another
# install running at the same time is waited for, up to 10 minutes, instead of failing.
# What these helpers say goes to standard error: a script's standard output is its result
# alone, which callers may read.

# A command substitution runs with set -e like the script around it, so a failure inside
# one stops the script instead of passing on a partial result.
shopt -s inherit_errexit

# apt-get waits for the package lock with this option.
apt_lock_wait=(-o DPkg::Lock::Timeout=600)

# apt-get update also takes the package lists' lock, which not every apt waits for: while
# that lock is held, the update is tried again, for up to 10 minutes.
update_lists() {
    local tries=0 errors
    until errors=$(apt-get "${apt_lock_wait[@]}" update -qq 2>&1 >/dev/null); do
        if [[ $errors != *"Could not get lock"* ]] || ((++tries >= 60)); then
            printf '%s\n' "$errors" >&2
            return 1
        fi
        echo "== Waiting for another apt-get to release the package lists" >&2
        sleep 10
    done
    [[ -z $errors ]] || printf '%s\n' "$errors" >&2
}

# Whether PACKAGE is installed as apt-get reads the name: one qualified with an architecture
# (libc6:mipsel) for that architecture, a plain one for this machine's or for all. A build
# for another architecture under the plain name (a cross build's libyuv-dev:mipsel) does
# not count.
installed() {
    local package=$1
    if [[ $package == *:* ]]; then
        [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]]
        return
    fi
    dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$package" 2>/dev/null |
        grep -qE "^installed ($(dpkg --print-architecture)|all)$"
}

install_missing() {
    local script=$1 missing=() package
    shift
    for package in "$@"; do
        installed "$package" || missing+=("$package")
    done
    ((${#missing[@]} == 0)) && return
    if [[ $(id -u) -ne 0 ]]; then
        echo "$script: missing packages: ${missing[*]}; install them or run this script as root" >&2
        exit 1
    fi
    echo "== Installing ${missing[*]}" >&2
    update_lists
    if ! DEBIAN_FRONTEND=noninteractive apt-get "${apt_lock_wait[@]}" install -y -qq \
            --no-install-recommends "${missing[@]}" >/dev/null; then
        echo "$script: apt-get could not install ${missing[*]} (its reason is above)" >&2
        exit 1
    fi
}

# build_logged SCRIPT FOLDER COMMAND... runs COMMAND (the steps of a build) with its output in
# FOLDER/build.log; when it fails, it shows the log's last 40 lines and stops.
build_logged() {
    local script=$1 folder=$2
    shift 2
    mkdir -p "$folder"
    if ! "$@" >"$folder/build.log" 2>&1; then
        tail -n 40 "$folder/build.log" >&2
        echo "$script: the build failed; the whole log is $folder/build.log" >&2
        exit 1
    fi
}

# configure_build SCRIPT FOLDER CMAKE_ARGUMENT... configures the build in FOLDER. A folder
# whose last configure failed, or ran with other arguments (another toolchain, a moved
# compiler) or with another text of its toolchain file, is configured afresh: CMake keeps
# the compilers it found in its cache and would otherwise go on using a broken or stale one
# on every later run.
configure_build() {
    local script=$1 folder=$2 wanted argument
    shift 2
    wanted=$(printf '%s\n' "$@")
    for argument in "$@"; do
        if [[ $argument == -DCMAKE_TOOLCHAIN_FILE=* ]]; then
            wanted+=$'\n'$(sha256sum "${argument#*=}")
        fi
    done
    if [[ -f $folder/CMakeCache.txt &&
          (! -f $folder/configured-with || $(<"$folder/configured-with") != "$wanted") ]]; then
        echo "$script: $folder was configured otherwise, or its configure failed: configuring afresh" >&2
        rm -rf "$folder/CMakeCache.txt" "$folder/CMakeFiles"
    fi
    rm -f "$folder/configured-with"
    cmake -B "$folder" "$@" || {
        echo "$script: configuring $folder failed" >&2
        return 1
    }
    printf '%s\n' "$wanted" >"$folder/configured-with"
}
