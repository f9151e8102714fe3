#!/usr/bin/env bash
# Fetches the eight font families compiled into the plugin into .deps/fonts,
# and each family's licence (the package's LICENSE_FONT, the SIL Open Font
# License 1.1 with the family's copyright line) into .deps/fonts/licenses as
# <Family>-LICENSE.txt, which the build copies next to the plugin.
# Each comes from the Google Fonts .ttf files that the @expo-google-fonts npm
# packages ship: the families, package versions and the sha256 of both files
# taken from each package are pinned in cmake/fonts.txt (which the build reads
# too), and a file whose checksum differs is an error. Files already present
# with the right checksum are left alone, so running this again costs nothing.
# Nothing is installed: `npm pack` downloads the package tarball into a
# temporary folder, which is removed afterwards.
#
# Usage: scripts/fetch-fonts.sh [DEST_DIR]     (default: .deps/fonts)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEST="${1:-$ROOT/.deps/fonts}"

# One line of cmake/fonts.txt: family | package@version | font file inside
# the package | sha256 of that file | licence name (the file is
# licenses/<name>-LICENSE.txt) | sha256 of the package's LICENSE_FONT
LIST="$ROOT/cmake/fonts.txt"
[ -f "$LIST" ] || { echo "fetch-fonts: error: $LIST is missing" >&2; exit 1; }
FONTS=()
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in '' | '#'*) continue ;; esac
  FONTS+=("$line")
done <"$LIST"

die() {
  echo "fetch-fonts: error: $*" >&2
  exit 1
}

sha_of() { sha256sum "$1" | cut -d' ' -f1; }

command -v npm >/dev/null 2>&1 || die "npm is not installed (Debian package: npm)"
command -v sha256sum >/dev/null 2>&1 || die "sha256sum is missing"
mkdir -p "$DEST" "$DEST/licenses"

WORK=""
cleanup() { [ -z "$WORK" ] || rm -rf "$WORK"; }
trap cleanup EXIT

fetched=0
# True when `file` exists with checksum `sha`.
have() { [ -f "$1" ] && [ "$(sha_of "$1")" = "$2" ]; }

for font in "${FONTS[@]}"; do
  IFS='|' read -r _family pkg inner want licence licence_want <<<"$font"
  [ -n "$licence_want" ] || die "$LIST: a line needs six fields: $font"
  licence_name="$licence-LICENSE.txt"
  name="$(basename "$inner")"
  out="$DEST/$name"
  licence_out="$DEST/licenses/$licence_name"
  if have "$out" "$want" && have "$licence_out" "$licence_want"; then
    continue
  fi
  [ -n "$WORK" ] || WORK="$(mktemp -d)"
  echo "fetch-fonts: $pkg -> $name"
  pack_dir="$WORK/$(echo "$pkg" | tr '/@' '__')"
  mkdir -p "$pack_dir"
  tarball="$(cd "$pack_dir" && npm pack --silent "$pkg" | tail -n 1)"
  [ -f "$pack_dir/$tarball" ] || die "npm pack $pkg produced no tarball"
  tar -xzf "$pack_dir/$tarball" -C "$pack_dir" "package/$inner" "package/LICENSE_FONT" ||
    die "$pkg has no file $inner or LICENSE_FONT"
  got="$(sha_of "$pack_dir/package/$inner")"
  [ "$got" = "$want" ] ||
    die "checksum mismatch for $inner from $pkg: expected $want, got $got"
  got="$(sha_of "$pack_dir/package/LICENSE_FONT")"
  [ "$got" = "$licence_want" ] ||
    die "checksum mismatch for LICENSE_FONT from $pkg: expected $licence_want, got $got"
  cp "$pack_dir/package/$inner" "$out.tmp"
  mv "$out.tmp" "$out"
  cp "$pack_dir/package/LICENSE_FONT" "$licence_out.tmp"
  mv "$licence_out.tmp" "$licence_out"
  fetched=$((fetched + 1))
done

echo "fetch-fonts: ${#FONTS[@]} fonts and their licences verified in $DEST ($fetched fetched)"
