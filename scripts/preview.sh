#!/usr/bin/env bash
# Sets up, builds the Linux plugin and host, and renders the default preview:
# the plugin over the built-in animated performer, laid over a dark stage,
# 4 seconds at 30 frames per second, 960x540:
#   OUT_DIR/preview.mp4        H.264 video (yuv420p, exactly 30 fps)
#   OUT_DIR/preview.gif        the same clip as an animated GIF
#   OUT_DIR/contact-sheet.png  12 evenly spaced frames with frame and beat
#
# Usage: scripts/preview.sh [OUT_DIR] [kiln-host render options...]
# Options after OUT_DIR are passed on to `kiln-host render` and win over the
# defaults, for example:
#   scripts/preview.sh preview --set Text="HELLO WORLD" --bpm 128
#   scripts/preview.sh preview --text-file song.txt --seconds 16
#   scripts/preview.sh preview --input me.png --background checker
# KILN_PREVIEW_SKIP_SETUP=1 skips scripts/setup.sh --preview (packages
# already there). The preview needs only the Linux build: no test framework,
# Wine or mingw is installed for it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KILN_BUILD_DIR:-$ROOT/build}"
OUT="${1:-$ROOT/preview}"
shift || true

if [ -z "${KILN_PREVIEW_SKIP_SETUP:-}" ]; then
  "$ROOT/scripts/setup.sh" --preview
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKILN_TESTS=OFF >/dev/null
ninja -C "$BUILD" -j2 KilnWordPulse kiln-host

# The clip's length unless the caller gives one (the host refuses both).
length=(--seconds 4)
for arg in "$@"; do
  case "$arg" in --seconds | --frames) length=() ;; esac
done

mkdir -p "$OUT"
"$BUILD/host/kiln-host" render "$BUILD/src/plugin/KilnWordPulse.so" \
  --fps 30 --size 960x540 "${length[@]}" \
  --out "$OUT/preview.mp4" --out "$OUT/preview.gif" \
  --contact-sheet "$OUT/contact-sheet.png" "$@"
echo "preview: $OUT/preview.mp4, $OUT/preview.gif and $OUT/contact-sheet.png"
