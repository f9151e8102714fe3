#!/usr/bin/env bash
# Writes docs/parameters.md from the built plugin's own parameter table and
# the notes in docs/parameter-notes.txt (what each parameter does and what it
# depends on). The test host.parameters_doc_is_current fails while the file
# differs from what this writes.
#
# Usage: scripts/parameters-doc.sh   (KILN_BUILD_DIR: the build, default build/)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KILN_BUILD_DIR:-$ROOT/build}"
ninja -C "$BUILD" -j2 KilnWordPulse kiln-host
"$BUILD/host/kiln-host" info "$BUILD/src/plugin/KilnWordPulse.so" --format markdown \
  --notes "$ROOT/docs/parameter-notes.txt" >"$ROOT/docs/parameters.md.new"
mv "$ROOT/docs/parameters.md.new" "$ROOT/docs/parameters.md"
echo "parameters-doc: wrote docs/parameters.md"
