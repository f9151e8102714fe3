#!/usr/bin/env bash
# Cross-builds the plugin (KilnWordPulse.dll) and the headless host
# (kiln-host.exe) for 64-bit Windows with mingw-w64.
#
# Usage: scripts/windows/build.sh [BUILD_DIR] [TARGET...]
#   BUILD_DIR defaults to build-win in the repository; TARGETs default to
#   KilnWordPulse and kiln-host. Needs scripts/setup.sh to have run once
#   (GLEW's source in .deps/glew-2.2.0, HarfBuzz's in .deps/harfbuzz-6.0.0,
#   which CMake finds there by default).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${1:-$ROOT/build-win}"
shift || true
TARGETS=("$@")
[ "${#TARGETS[@]}" -gt 0 ] || TARGETS=(KilnWordPulse kiln-host)

GLEW_DIR="$ROOT/.deps/glew-2.2.0"
if ! [ -f "$GLEW_DIR/src/glew.c" ]; then
  echo "windows build: $GLEW_DIR is missing; run scripts/setup.sh first" >&2
  exit 1
fi

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DKILN_GLEW_SOURCE_DIR="$GLEW_DIR" \
  -DKILN_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Release
ninja -C "$BUILD_DIR" -j2 "${TARGETS[@]}"
