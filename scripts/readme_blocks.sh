#!/usr/bin/env bash
# The documents' fenced blocks that the test command runs. The documents are README.md and
# then docs/*.md, sorted by name; the test command runs their blocks in that order. A block
# is marked by an HTML comment on the line just before its opening fence, which a reader of
# the rendered page does not see:
#
#   <!-- readme-test: run NAME -->         shell commands, run from the top of the tree
#   <!-- readme-test: output-of COMMAND --> what COMMAND prints, to the byte
#   <!-- readme-test: test NAME -->        commands that a test of the suite, or a script
#                                          that the test command calls, runs as written
#   <!-- readme-test: usage NAME -->       a synopsis, an example's output or a command
#                                          that the test command does not run
#
# A marker names one block of all the documents: a marker used twice is an error.
#
#   readme_blocks.sh list           FILE<TAB>LINE<TAB>MARKER for every block ("-": unmarked)
#   readme_blocks.sh show MARKER    the text of the one block marked MARKER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The documents, relative to the top of the tree, in the order their blocks run.
documents() {
    local document
    echo README.md
    for document in "$root"/docs/*.md; do
        [[ -f $document ]] && echo "${document#"$root"/}"
    done | LC_ALL=C sort
}

blocks() {
    local files=()
    mapfile -t files < <(documents)
    (cd "$root" && awk -v mode="$1" -v want="${2:-}" '
        FNR == 1 { pending = ""; inside = 0 }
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
            if (marker != "-") {
                if (marker in seen) {
                    printf "readme_blocks.sh: the marker \"%s\" of %s:%d is used before, at %s\n",
                        marker, FILENAME, FNR, seen[marker] > "/dev/stderr"
                    failed = 1
                }
                seen[marker] = FILENAME ":" FNR
            }
            if (mode == "list") {
                printf "%s\t%d\t%s\n", FILENAME, FNR, marker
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
            exit failed
        }' "${files[@]}")
}

case ${1:-} in
    list) blocks list ;;
    show) blocks show "$2" ;;
    *)
        echo "usage: readme_blocks.sh list | show MARKER" >&2
        exit 2
        ;;
esac
