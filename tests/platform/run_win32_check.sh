#!/bin/sh
# Cross-compiles platform_win32_check.cpp with the Windows side of the
# platform layer and runs it under Wine in a private prefix.
# Usage: run_win32_check.sh <source root> <work folder>
# Exit status: 0 pass, 1 failure, 77 skipped (no mingw-w64 or Wine).
set -eu
SRC=$1
WORK=$2
CXX=x86_64-w64-mingw32-g++-posix
command -v "$CXX" >/dev/null 2>&1 || { echo "SKIP: $CXX is not installed"; exit 77; }
command -v wine >/dev/null 2>&1 || { echo "SKIP: wine is not installed"; exit 77; }
mkdir -p "$WORK"
"$CXX" -std=c++17 -Wall -Wextra -Wshadow -Werror -static -I"$SRC/src" \
  "$SRC/tests/platform/platform_win32_check.cpp" \
  "$SRC/src/platform/platform_win32.cpp" "$SRC/src/platform/platform_common.cpp" \
  -lopengl32 -o "$WORK/platform_win32_check.exe"
"$CXX" -std=c++17 -Wall -Wextra -Wshadow -Werror -static -shared -I"$SRC/src" \
  "$SRC/tests/platform/background_thread_dll.cpp" "$SRC/src/platform/background_thread_win32.cpp" \
  -o "$WORK/kiln_background_thread.dll"
export WINEPREFIX="$WORK/prefix" WINEDEBUG=-all
cd "$WORK"
wine platform_win32_check.exe kiln_background_thread.dll
