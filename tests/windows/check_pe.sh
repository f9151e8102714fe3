#!/usr/bin/env bash
# Reads a Windows binary's export or import table with mingw objdump.
#
#   check_pe.sh exports BUILD_DIR FILE NAME...  the export table of FILE
#                                               names exactly NAME...
#   check_pe.sh imports BUILD_DIR FILE DLL...   every DLL that FILE imports is
#                                               one of DLL... (case-insensitive)
# FILE is a file name looked up under BUILD_DIR. Exits 77 (reported as
# skipped) when it is not there.
set -euo pipefail

mode="$1"
build_dir="$2"
name="$3"
shift 3
OBJDUMP="${OBJDUMP:-x86_64-w64-mingw32-objdump}"

file=""
if [ -d "$build_dir" ]; then
  file="$(find "$build_dir" -maxdepth 4 -type f -name "$name" -not -path '*/wine-run/*' |
    sort | head -n 1)"
fi
if [ -z "$file" ]; then
  echo "SKIP: $name not found under $build_dir (build it with scripts/windows/build.sh)"
  exit 77
fi
dump="$("$OBJDUMP" -p "$file")"

case "$mode" in
  exports)
    # Lines like "	[   0] plugMain" under the name pointer table.
    actual="$(printf '%s\n' "$dump" |
      sed -n '/\[Ordinal\/Name Pointer\] Table/,/^[[:space:]]*$/p' |
      sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort)"
    expected="$(printf '%s\n' "$@" | sort)"
    echo "exports of $(basename "$file"):"
    printf '  %s\n' $actual
    if [ "$actual" != "$expected" ]; then
      echo "FAIL: expected exactly: $*"
      exit 1
    fi
    ;;
  imports)
    imports="$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' | sort -fu)"
    [ -n "$imports" ] || { echo "FAIL: no import table found"; exit 1; }
    echo "imports of $(basename "$file"):"
    bad=0
    while IFS= read -r dll; do
      ok=0
      for allowed in "$@"; do
        [ "${dll,,}" = "${allowed,,}" ] && ok=1
      done
      if [ "$ok" -eq 1 ]; then
        echo "  $dll"
      else
        echo "  $dll   <- not allowed"
        bad=1
      fi
    done <<<"$imports"
    if [ "$bad" -ne 0 ]; then
      echo "FAIL: allowed imports are: $*"
      exit 1
    fi
    ;;
  *)
    echo "usage: check_pe.sh exports|imports BUILD_DIR FILE NAME..." >&2
    exit 2
    ;;
esac
echo "ok"
