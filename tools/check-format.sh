#!/usr/bin/env bash
# Checks that C++ files are formatted as .clang-format says (clang-format 14).
# Changes nothing; prints the files that differ and how to fix them.
#   tools/check-format.sh FILE...          the given files
#   tools/check-format.sh --all            every .cpp/.h file of the project
#   tools/check-format.sh --base COMMIT    the .cpp/.h files changed since COMMIT
#                                          (committed or not; deleted files skipped)
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=""
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1 && "$candidate" --version | grep -q 'version 14\.'; then
        clang_format="$candidate"
        break
    fi
done
if [ -z "$clang_format" ]; then
    echo "check-format: clang-format 14 is needed (Debian package clang-format-14)" >&2
    exit 2
fi

files=()
if [ "${1:-}" = "--all" ]; then
    # Every C++ file of the project: git's list in a checkout, else the tree
    # without build folders and node_modules.
    if listed="$(git ls-files '*.cpp' '*.h' 2>/dev/null)" && [ -n "$listed" ]; then
        while IFS= read -r file; do files+=("$file"); done <<< "$listed"
    else
        while IFS= read -r -d '' file; do files+=("$file"); done < <(
            find . \( -name node_modules -o -name 'build*' -o -name .git \) -prune -o \
                   -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
    fi
elif [ "${1:-}" = "--base" ]; then
    [ $# -eq 2 ] || { echo "usage: $0 --base COMMIT | FILE..." >&2; exit 2; }
    while IFS= read -r file; do
        files+=("$file")
    done < <(git diff --name-only --diff-filter=ACMR "$2" -- '*.cpp' '*.h')
else
    [ $# -gt 0 ] || { echo "usage: $0 --all | --base COMMIT | FILE..." >&2; exit 2; }
    files=("$@")
fi

unformatted=()
for file in "${files[@]}"; do
    if ! "$clang_format" --dry-run --Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not formatted as .clang-format says (fix with: $clang_format -i FILE):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi

echo "${#files[@]} files checked, all formatted."
