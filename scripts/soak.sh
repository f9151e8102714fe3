#!/usr/bin/env bash
# The soak: FRAMES frames (default 10,000) at 320x180 of one instance through
# the strict host, a parameter change every 50 frames (text, font, logo on and
# off, render scale, debris on and off) and a GL re-initialise every 1,000.
# Prints the live GL objects and the heap in use at every re-initialise and
# fails when a frame fails, the GL state contract breaks, GL objects outlive
# their instance or the heap grows after warm-up. Figures: docs/reliability.md.
#
# Usage: scripts/soak.sh [FRAMES] [REINIT_EVERY]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KILN_BUILD_DIR:-$ROOT/build}"

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$BUILD" -j2 KilnWordPulse kiln-soak
exec "$BUILD/tests/stress/kiln-soak" "$BUILD/src/plugin/KilnWordPulse.so" "${1:-10000}" "${2:-1000}" 50
