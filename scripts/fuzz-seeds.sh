#!/usr/bin/env bash
# Writes the fuzz seed corpora (one folder per harness) from the embedded
# fonts and small generated pictures, texts and call sequences.
#
# Usage: scripts/fuzz-seeds.sh [OUT_DIR] [BUILD_DIR]
#   OUT_DIR defaults to build/tests/fuzz/seeds; BUILD_DIR (default build) must
#   hold a configured tree, where kiln-fuzz-seeds is built if needed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${2:-$ROOT/build}"
OUT="${1:-$BUILD/tests/fuzz/seeds}"

ninja -C "$BUILD" kiln-fuzz-seeds >/dev/null
"$BUILD/tests/fuzz/kiln-fuzz-seeds" "$OUT"
echo "fuzz-seeds: corpora in $OUT"
