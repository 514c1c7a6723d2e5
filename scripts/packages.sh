# Sourced by the scripts: install_missing SCRIPT PACKAGE... installs the Debian packages
# that are not installed yet, with apt-get, when run as root; otherwise it names them and
# stops. The package lists are updated once, and only when something is missing.
install_missing() {
    local script=$1 missing=() package
    shift
    for package in "$@"; do
        if [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) != installed ]]; then
            missing+=("$package")
        fi
    done
    ((${#missing[@]} == 0)) && return
    if [[ $(id -u) -ne 0 ]]; then
        echo "$script: missing packages: ${missing[*]}; install them or run this script as root" >&2
        exit 1
    fi
    echo "== Installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        >/dev/null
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
