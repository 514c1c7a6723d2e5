#!/usr/bin/env bash
# Fails when a C or C++ file of the project differs from .clang-format, naming each one.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find include src platform tests tools bench fuzz examples \
    -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
unformatted=()
for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if ((${#unformatted[@]})); then
    printf 'check_format.sh: differs from .clang-format (clang-format -i fixes it): %s\n' \
        "${unformatted[@]}" >&2
    exit 1
fi
echo "all ${#files[@]} C and C++ files are formatted as .clang-format says"
