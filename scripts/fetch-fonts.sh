#!/usr/bin/env bash
# Fetches the eight font families compiled into the plugin into .deps/fonts,
# and each family's licence (the package's LICENSE_FONT, the SIL Open Font
# License 1.1 with the family's copyright line) into .deps/fonts/licenses as
# <Family>-LICENSE.txt, which the build copies next to the plugin.
# Each comes from the Google Fonts .ttf files that the @expo-google-fonts npm
# packages ship: the package version and the sha256 of both files taken from
# it are pinned here, and a file whose checksum differs is an error. Files
# already present with the right checksum are left alone, so running this
# again costs nothing. Nothing is installed: `npm pack` downloads the package
# tarball into a temporary folder, which is removed afterwards.
#
# Usage: scripts/fetch-fonts.sh [DEST_DIR]     (default: .deps/fonts)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEST="${1:-$ROOT/.deps/fonts}"

# package@version | font file inside the package | sha256 of that file |
# licence file name under licenses/ | sha256 of the package's LICENSE_FONT
FONTS=(
  "@expo-google-fonts/anton@0.4.2|400Regular/Anton_400Regular.ttf|97aae409210d255fb3b92f18c8af2ed14941e10a1ee134a35bb91f52086de1d0|Anton-LICENSE.txt|ee67e6ee22790b7929f1a3769ca2801d565c64b5a9096942c1adf5596de9c9e4"
  "@expo-google-fonts/oswald@0.4.2|400Regular/Oswald_400Regular.ttf|147373bfe10a9b1e0eb649bcf6408566d0cb7334271845f24d4c224cca1c4412|Oswald-LICENSE.txt|0fd731a904b729a4e02eaf5e8ebd06783edd9abe400e8882760160230675b652"
  "@expo-google-fonts/bebas-neue@0.4.1|400Regular/BebasNeue_400Regular.ttf|830ea186acffc2316ed1a4e42319246ba3b46b04e33a211079249bf901193f04|BebasNeue-LICENSE.txt|72082f6cb4d04be2ecf7cc7d9e1e7d73787f0af8a5a278a47cade70c16b78341"
  "@expo-google-fonts/be-vietnam-pro@0.4.1|900Black/BeVietnamPro_900Black.ttf|7e7cb663fd30c299e8582cd2789b14a48ffb124a351f0069e29cf53167e847a5|BeVietnamPro-LICENSE.txt|6b7f8f73609a25ea78c891e34cf37b06f8a676b7ea986e941e43b009110f2a85"
  "@expo-google-fonts/archivo-black@0.4.1|400Regular/ArchivoBlack_400Regular.ttf|eebc45532e97d1c28998f1a44029562452df7fecc20401ad2eb06f53126a2602|ArchivoBlack-LICENSE.txt|3173acd82f8c6159b5b1037b539fcbd4edff68e65c2ea8b9412b5a5ca97b08ff"
  "@expo-google-fonts/share-tech-mono@0.4.1|400Regular/ShareTechMono_400Regular.ttf|911a85f56c44e8a712458513e6972a3e296ee9a84e70754462d03de3f3609c2b|ShareTechMono-LICENSE.txt|9d96f445b6e9c701428811d0177f894874f8d6f07ecc30d568c506542368f3ff"
  "@expo-google-fonts/vt323@0.4.1|400Regular/VT323_400Regular.ttf|cee34b1d391e4b77b07b514f2c9c98fb2f60b49d4936fde107d212cceac5e012|VT323-LICENSE.txt|27d9af34210253e7ca1251fbace86c6f65b40031d6ce1a75493a1b2093631298"
  "@expo-google-fonts/press-start-2p@0.4.1|400Regular/PressStart2P_400Regular.ttf|8d0248e41694fdd875dbcde859ee1bae5982ecfdc6c7e5e451b48950d29ba95a|PressStart2P-LICENSE.txt|705960c3281a5765ecc0b59bd4ed7ca59eed165748076bc2fc3e8fdbfeb944b0"
)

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
  IFS='|' read -r pkg inner want licence_name licence_want <<<"$font"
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
