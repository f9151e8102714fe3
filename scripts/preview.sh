#!/usr/bin/env bash
# Sets up, builds the Linux plugin and host, and renders the default preview:
# the plugin over the built-in animated performer, as numbered PNG frames.
#
# Usage: scripts/preview.sh [OUT_DIR] [kiln-host render options...]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KILN_BUILD_DIR:-$ROOT/build}"
OUT="${1:-$ROOT/preview}"
shift || true

"$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$BUILD" -j2 KilnWordPulse kiln-host
"$BUILD/host/kiln-host" render "$BUILD/src/plugin/KilnWordPulse.so" --out "$OUT" "$@"
echo "preview: frames in $OUT"
