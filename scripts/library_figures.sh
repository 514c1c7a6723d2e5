#!/usr/bin/env bash
# The figures of the device's library that docs/integrating.md states, measured: its size
# once stripped, to the nearest 1,000 bytes, and every symbol it takes from glibc (the C and
# maths libraries) by the symbol version it asks for, the newest first: the oldest glibc that
# the device may have. The test command compares what this prints with the guide's block, so
# a change of the library that moves a figure fails there until the guide says the new one.
#
#   bash scripts/library_figures.sh LIBRARY     LIBRARY: a 32-bit MIPS libtessorin.so
set -euo pipefail

library=${1:?usage: library_figures.sh LIBRARY}
stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
mipsel-linux-gnu-strip -o "$stripped" "$library"
bytes=$(stat -c %s "$stripped")
echo "stripped size: about $(((bytes + 500) / 1000)) KB (to the nearest 1,000 bytes)"

# objdump -T: the undefined symbols with a version are "... *UND* SIZE VERSION NAME" (the
# version in parentheses when it is not the default), one a line.
symbols=$(mipsel-linux-gnu-objdump -T "$library" |
    awk '$0 ~ /\*UND\*/ && $(NF-1) ~ /GLIBC_/ { v = $(NF-1); gsub(/[()]/, "", v); print v, $NF }' |
    LC_ALL=C sort -k1,1Vr -k2,2)
if [[ -z $symbols ]]; then
    echo "library_figures.sh: $library takes no symbol of glibc" >&2
    exit 1
fi
newest=${symbols%% *}
echo "glibc symbols by version (the device needs glibc ${newest#GLIBC_} or newer):"
awk -v width=92 '
    function flush() { if (line != "") print line }
    $1 != version { flush(); version = $1; line = sprintf("%-12s%s", version, $2); next }
    length(line) + 1 + length($2) > width { print line; line = sprintf("%-12s%s", "", $2); next }
    { line = line " " $2 }
    END { flush() }' <<<"$symbols"
