#!/bin/sh
# Fails when a tracked C++ source (.cpp, .h) differs from what clang-format
# makes of it with the repository's .clang-format. Exits 77 (the test is
# skipped) when clang-format or git is not installed.
# Usage: check_format.sh SOURCE_DIR
root="${1:?usage: check_format.sh SOURCE_DIR}"
for tool in clang-format git; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check_format: $tool is not installed; skipped"
    exit 77
  fi
done
cd "$root" || exit 1
files="$(git ls-files -- '*.cpp' '*.h')" || exit 1
[ -n "$files" ] || exit 0
# Tracked file names hold no spaces or newlines.
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files
