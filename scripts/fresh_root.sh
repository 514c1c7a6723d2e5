#!/usr/bin/env bash
# The check before a release: the README's two commands on a truly fresh Debian 12. It
# bootstraps a minimal Debian 12 root (debootstrap --variant=minbase) in FOLDER, copies this
# machine's apt and certificate settings into it, adds git alone, clones the repository's
# committed HEAD there and runs the README's two commands as written, then both once more,
# and prints how long each run took. Run as root; it takes a while (the first test command
# installs everything the suite needs).
#
#   bash scripts/fresh_root.sh [FOLDER]     # FOLDER defaults to build/fresh-root
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

if [[ $(id -u) -ne 0 ]]; then
    echo "fresh_root.sh: debootstrap and chroot need root" >&2
    exit 1
fi
install_missing fresh_root.sh debootstrap git
root=$(realpath -m "${1:-build/fresh-root}")
origin=$PWD

# The mirror this machine's apt uses for Debian itself.
mirror=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null |
         sed -n 's/^URIs: *\([^ ]*\/debian\/\?\)$/\1/p; s/^deb \(\[[^]]*\] *\)\?\([^ ]*\/debian\/\?\) .*/\2/p' |
         head -n 1 || true)
mirror=${mirror:-http://deb.debian.org/debian}

mounts=(proc sys dev mnt/origin)
unmount_all() {
    local index
    for ((index = ${#mounts[@]} - 1; index >= 0; --index)); do
        if mountpoint -q "$root/${mounts[index]}"; then
            umount -l "$root/${mounts[index]}"
        fi
    done
}
trap unmount_all EXIT

unmount_all
if findmnt -rn -o TARGET | grep -q "^$root/"; then
    echo "fresh_root.sh: something is still mounted under $root; not removing it" >&2
    exit 1
fi
rm -rf "$root"
echo "== Bootstrapping a minimal Debian 12 into $root from $mirror" >&2
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
    tail -n 20 "$root.debootstrap.log" >&2
    echo "fresh_root.sh: debootstrap failed; the whole log is $root.debootstrap.log" >&2
    exit 1
}

# The machine's apt sources and settings, its certificates and npm's certificate setting,
# so that the root reaches the same registries the same way.
rm -rf "$root/etc/apt/sources.list" "$root/etc/apt/sources.list.d" "$root/etc/apt/apt.conf.d"
cp -a /etc/apt/sources.list.d /etc/apt/apt.conf.d "$root/etc/apt/"
[[ ! -f /etc/apt/sources.list ]] || cp -a /etc/apt/sources.list "$root/etc/apt/"
mkdir -p "$root/etc/ssl/certs" "$root/usr/local/share/ca-certificates"
cp -aL /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/"
cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
[[ ! -f /etc/npmrc ]] || cp -a /etc/npmrc "$root/etc/"
cp -aL /etc/resolv.conf "$root/etc/" 2>/dev/null || true

mkdir -p "$root/mnt/origin"
mount -t proc proc "$root/proc"
mount -t sysfs sys "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount --bind -o ro "$origin" "$root/mnt/origin"

# The environment of a login on the machine: its certificate settings, nothing of this shell's.
environment=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
             LANG=C.UTF-8 TERM=dumb)
for name in SSL_CERT_FILE SSL_CERT_DIR NODE_EXTRA_CA_CERTS GIT_SSL_CAINFO CURL_CA_BUNDLE; do
    [[ -z ${!name:-} ]] || environment+=("$name=${!name}")
done

echo "== Adding git, cloning the repository into /root/libtessorin" >&2
chroot "$root" env -i "${environment[@]}" bash -euo pipefail -c '
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends git >/dev/null
    git config --global --add safe.directory /mnt/origin
    git clone -q /mnt/origin /root/libtessorin'

times=()
for round in 1 2; do
    for command in "bash scripts/demo.sh" "bash scripts/test.sh"; do
        echo "== Round $round: $command" >&2
        started=$SECONDS
        chroot "$root" env -i "${environment[@]}" bash -c "cd /root/libtessorin && $command" ||
            {
                echo "fresh_root.sh: round $round: $command failed in the fresh root" >&2
                exit 1
            }
        times+=("round $round: $command: $((SECONDS - started)) s")
    done
done
echo "Both commands passed twice in a fresh Debian 12 root:"
printf '  %s\n' "${times[@]}"
