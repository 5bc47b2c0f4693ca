#!/usr/bin/env bash
# Every C++ file of the sources follows .clang-format: the test fails on the
# first difference and shows it. Formatting differs between clang-format's
# versions, so the check runs with version 14 (Debian 12's), and reports
# itself as skipped when that is not installed.
# Usage: formato.sh SOURCE_DIR
set -euo pipefail
cd "$1"
formateador=
for c in clang-format-14 clang-format; do
    if command -v "$c" >/dev/null 2>&1 && "$c" --version | grep -q 'version 14\.'; then
        formateador=$c
        break
    fi
done
if [ -z "$formateador" ]; then
    echo "skipped: clang-format 14 is not installed"
    exit 77
fi
if [ -e .git ]; then
    mapfile -t archivos < <(git ls-files '*.cpp' '*.hpp' '*.cc' '*.h')
else
    mapfile -t archivos < <(find . -path './build*' -prune -o \
        \( -name '*.cpp' -o -name '*.hpp' -o -name '*.cc' -o -name '*.h' \) -print | sort)
fi
[ ${#archivos[@]} -gt 0 ] || { echo "no C++ files found in $1" >&2; exit 1; }
mal=()
for f in "${archivos[@]}"; do
    if ! "$formateador" --style=file "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - >&2; then
        mal+=("$f")
    fi
done
if [ ${#mal[@]} -gt 0 ]; then
    echo "not formatted as .clang-format says (run clang-format -i on them): ${mal[*]}" >&2
    exit 1
fi
echo "${#archivos[@]} files formatted"
