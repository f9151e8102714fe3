#!/usr/bin/env bash
# Regenerates the pictures the README shows: the default preview (through
# scripts/preview.sh) at half size, so that the GIF stays small, copied to
#   docs/preview.gif            the animated preview, 480x270
#   docs/preview-contact-sheet.png  its contact sheet
#
# Usage: scripts/docs-pictures.sh   (extra arguments go to scripts/preview.sh)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

"$ROOT/scripts/preview.sh" "$WORK" --size 480x270 "$@"
cp "$WORK/preview.gif" "$ROOT/docs/preview.gif"
cp "$WORK/contact-sheet.png" "$ROOT/docs/preview-contact-sheet.png"
echo "docs-pictures: wrote docs/preview.gif ($(du -h "$ROOT/docs/preview.gif" | cut -f1))" \
  "and docs/preview-contact-sheet.png"
