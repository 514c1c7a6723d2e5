#!/usr/bin/env bash
# The README's fenced blocks that the test command runs. A block is marked by an HTML
# comment on the line just before its opening fence, which a reader of the rendered README
# does not see:
#
#   <!-- readme-test: run NAME -->         shell commands, run from the top of the tree
#   <!-- readme-test: file PATH -->        a file's text, written to PATH first
#   <!-- readme-test: output-of COMMAND --> what COMMAND prints, to the byte
#   <!-- readme-test: test NAME -->        commands that a test of the suite, or a script
#                                          that the test command calls, runs as written
#   <!-- readme-test: usage NAME -->       a synopsis or an example's output, not commands;
#                                          the tool's tests run what it shows
#
#   readme_blocks.sh list [README]          LINE<TAB>MARKER for every block ("-": unmarked)
#   readme_blocks.sh show MARKER [README]   the text of the one block marked MARKER
set -euo pipefail

blocks() {
    awk -v mode="$1" -v want="${2:-}" '
        /^<!-- readme-test: .* -->$/ {
            pending = $0
            sub(/^<!-- readme-test: /, "", pending)
            sub(/ -->$/, "", pending)
            next
        }
        /^```/ {
            if (inside) {
                inside = 0
                next
            }
            inside = 1
            marker = pending == "" ? "-" : pending
            if (mode == "list") {
                printf "%d\t%s\n", NR, marker
            }
            if (marker == want) {
                ++found
            }
            pending = ""
            next
        }
        inside && mode == "show" && marker == want { print; next }
        { pending = "" }
        END {
            if (mode == "show" && found != 1) {
                printf "readme_blocks.sh: %d blocks marked \"%s\"\n", found, want > "/dev/stderr"
                exit 1
            }
        }' "$3"
}

case ${1:-} in
    list) blocks list "" "${2:-README.md}" ;;
    show) blocks show "$2" "${3:-README.md}" ;;
    *)
        echo "usage: readme_blocks.sh list [README] | show MARKER [README]" >&2
        exit 2
        ;;
esac
