#!/usr/bin/env bash
# Prepares a Debian 12 machine for building and testing Kiln WordPulse:
#   1. installs the Debian packages the Linux build, the tests and the
#      Windows cross build need (only those missing; apt-get update only
#      when something has to be installed);
#   2. fetches HarfBuzz's source (.deps/harfbuzz-6.0.0, built into both the
#      Linux and the Windows plugin) and GLEW's source (.deps/glew-2.2.0, for
#      the Windows build) from Debian's own source packages, through a
#      private apt configuration made from the machine's own package sources,
#      so the machine's apt setup is left untouched;
#   3. fetches the embedded font files into .deps/fonts (scripts/fetch-fonts.sh,
#      through npm).
# With --preview only what the Linux build of the plugin and kiln-host and a
# preview render need: no test framework, Wine, mingw or GLEW's source.
# Safe to run again: every step is skipped when its result is already there.
#
# Usage: scripts/setup.sh [--preview]   (as root, or as a user with sudo)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DEPS="$ROOT/.deps"
PREVIEW_ONLY=0
case "${1:-}" in
  --preview) PREVIEW_ONLY=1 ;;
  "") ;;
  *)
    echo "usage: scripts/setup.sh [--preview]" >&2
    exit 2
    ;;
esac

GLEW_VERSION=2.2.0
GLEW_ORIG="glew_${GLEW_VERSION}.orig.tar.xz"
GLEW_ORIG_SHA256=971e9bd3e3561e2c33cd1722129a1a44186790e93f4a79e843a0dc8bd1fb1db1

# Text shaping, compiled into the plugin on every platform.
HARFBUZZ_VERSION=6.0.0
HARFBUZZ_ORIG="harfbuzz_${HARFBUZZ_VERSION}+dfsg.orig.tar.xz"
HARFBUZZ_ORIG_SHA256=89266cb363e49b6aa999eda04ca25b0d234a69ad9304679631371f4697652368

# The Linux build of the plugin and kiln-host, and a preview render.
PREVIEW_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libglew-dev libstb-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  python3 unicode-data ffmpeg
)
# The tests and the Windows cross build.
TEST_PACKAGES=(
  libgtest-dev googletest
  g++-mingw-w64-x86-64 wine wine64 xvfb xauth
  dpkg-dev clang-format
  fonts-dejavu-core fonts-droid-fallback fonts-noto-core
)
PACKAGES=("${PREVIEW_PACKAGES[@]}")
[ "$PREVIEW_ONLY" -eq 1 ] || PACKAGES+=("${TEST_PACKAGES[@]}")

export DEBIAN_FRONTEND=noninteractive

die() {
  echo "setup: error: $*" >&2
  exit 1
}

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo DEBIAN_FRONTEND=noninteractive "$@"
  else
    die "not root and sudo is not available; cannot run: $*"
  fi
}

is_installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

# --- 1. packages -------------------------------------------------------------

install_packages() {
  local missing=()
  local p
  for p in "${PACKAGES[@]}"; do
    is_installed "$p" || missing+=("$p")
  done
  # The font fetch needs an npm command; a machine may already have one that
  # does not come from Debian's package (and would conflict with it).
  command -v npm >/dev/null 2>&1 || is_installed npm || missing+=(npm)
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    as_root apt-get update -q
    as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  PKG_SUMMARY="${#missing[@]} package(s) installed, ${#PACKAGES[@]} checked"
  [ "$PREVIEW_ONLY" -eq 1 ] && return
  # The cross build uses the posix-thread compilers (std::mutex needs them).
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
    die "x86_64-w64-mingw32-g++-posix is missing after installing g++-mingw-w64-x86-64"
  command -v x86_64-w64-mingw32-gcc-posix >/dev/null 2>&1 ||
    die "x86_64-w64-mingw32-gcc-posix is missing after installing gcc-mingw-w64-x86-64"
}

# --- 2. HarfBuzz and GLEW sources ---------------------------------------------

# Prints deb-src lines mirroring the machine's binary apt sources: deb822
# stanzas (URIs/Suites/Components/Signed-By/Check-Valid-Until) first, then
# one-line "deb" entries.
mirror_sources() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (uris != "" && suites != "" && types ~ /(^| )deb( |$)/ && enabled != "no") {
          opt = (signed != "") ? "signed-by=" signed : ""
          if (valid != "") opt = opt (opt != "" ? " " : "") "check-valid-until=" valid
          if (opt != "") opt = " [" opt "]"
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
            print "deb-src" opt " " u[i] " " s[j] " " comps
        }
        uris = suites = comps = signed = types = enabled = valid = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      tolower($1) == "types:" { $1 = ""; types = substr($0, 2) }
      tolower($1) == "uris:" { $1 = ""; uris = substr($0, 2) }
      tolower($1) == "suites:" { $1 = ""; suites = substr($0, 2) }
      tolower($1) == "components:" { $1 = ""; comps = substr($0, 2) }
      tolower($1) == "signed-by:" { signed = ($2 ~ /^\//) ? $2 : "" }
      tolower($1) == "enabled:" { enabled = tolower($2) }
      tolower($1) == "check-valid-until:" { valid = tolower($2) }
      END { flush() }
    ' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[ \t]*deb[ \t]\+/deb-src /p' "$f"
  done
}

# Whether .deps/DIR holds the unpacked tarball with sha256 SUM and every FILE.
source_tree_ok() {
  local dir="$1" sum="$2"
  shift 2
  [ -f "$dir/.kiln-verified" ] && [ "$(cat "$dir/.kiln-verified")" = "$sum" ] || return 1
  local f
  for f in "$@"; do [ -f "$dir/$f" ] || return 1; done
}

APT_UPDATED=0

# fetch_source PACKAGE ORIG SHA256 DIR FILE...: Debian's source package
# PACKAGE, its original tarball ORIG checked against SHA256 and unpacked into
# DIR, which must then hold every FILE. Sets SOURCE_SUMMARY.
fetch_source() {
  local package="$1" orig_name="$2" want="$3" dir="$4"
  shift 4
  if source_tree_ok "$dir" "$want" "$@"; then
    SOURCE_SUMMARY="$package source present at ${dir#"$ROOT"/}"
    return
  fi
  local apt_dir="$DEPS/apt"
  local list="$apt_dir/sources.list"
  local download="$apt_dir/download"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$download"

  mirror_sources | sort -u >"$list"
  [ -s "$list" ] || die "this machine has no Debian package sources in /etc/apt" \
    "(sources.list or sources.list.d); $package's source package is fetched from them"

  # Everything apt reads or writes here stays inside .deps/apt.
  local apt_opts=(
    -o "Dir::Etc::SourceList=$list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
  )
  # As root apt drops to the _apt user for downloads, which cannot write
  # into our private folders.
  [ "$(id -u)" -eq 0 ] && apt_opts+=(-o "APT::Sandbox::User=root")

  echo "setup: fetching Debian's $package source package"
  if [ "$APT_UPDATED" -eq 0 ]; then
    apt-get "${apt_opts[@]}" update -q >"$apt_dir/update.log" 2>&1 ||
      die "private apt-get update failed (see $apt_dir/update.log)"
    APT_UPDATED=1
  fi
  rm -f "$download/${package}"_*
  (cd "$download" && apt-get "${apt_opts[@]}" source --download-only -q "$package") \
    >"$apt_dir/source-$package.log" 2>&1 ||
    die "apt-get source $package failed (see $apt_dir/source-$package.log)"

  local orig="$download/$orig_name"
  [ -f "$orig" ] || die "$orig_name was not downloaded (see $apt_dir/source-$package.log)"
  local sum
  sum="$(sha256sum "$orig" | cut -d' ' -f1)"
  if [ "$sum" != "$want" ]; then
    die "sha256 mismatch for $orig_name: got $sum, expected $want"
  fi

  rm -rf "$dir" "$dir.partial"
  mkdir -p "$dir.partial"
  tar -xJf "$orig" -C "$dir.partial" --strip-components=1
  mv "$dir.partial" "$dir"
  local f
  for f in "$@"; do
    [ -f "$dir/$f" ] || die "unpacked $package tree lacks $f"
  done
  echo "$want" >"$dir/.kiln-verified"
  SOURCE_SUMMARY="$package source fetched and verified at ${dir#"$ROOT"/}"
}

fetch_glew() {
  fetch_source glew "$GLEW_ORIG" "$GLEW_ORIG_SHA256" "$DEPS/glew-$GLEW_VERSION" \
    src/glew.c include/GL/glew.h
  GLEW_SUMMARY="$SOURCE_SUMMARY"
}

# The amalgamated library with its own OpenType font functions; the +dfsg
# tarball keeps all of src/.
fetch_harfbuzz() {
  fetch_source harfbuzz "$HARFBUZZ_ORIG" "$HARFBUZZ_ORIG_SHA256" \
    "$DEPS/harfbuzz-$HARFBUZZ_VERSION" src/harfbuzz.cc src/hb.h src/hb-ot.h
  HARFBUZZ_SUMMARY="$SOURCE_SUMMARY"
}

# --- 3. fonts ------------------------------------------------------------------

fetch_fonts() {
  local log="$DEPS/fetch-fonts.log"
  mkdir -p "$DEPS"
  if ! "$ROOT/scripts/fetch-fonts.sh" >"$log" 2>&1; then
    cat "$log" >&2
    die "fetching the embedded fonts failed"
  fi
  FONTS_SUMMARY="$(tail -n 1 "$log" | sed 's/^fetch-fonts: //')"
}

install_packages
fetch_harfbuzz
if [ "$PREVIEW_ONLY" -eq 1 ]; then
  GLEW_SUMMARY="GLEW source not needed for a preview"
else
  fetch_glew
fi
fetch_fonts
echo "setup: ok: $PKG_SUMMARY; $HARFBUZZ_SUMMARY; $GLEW_SUMMARY; $FONTS_SUMMARY"
