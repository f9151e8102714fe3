#!/usr/bin/env bash
# Runs the Windows build under Wine and compares its frames with the Linux
# build's frames.
#
#   1. boots a private Wine prefix (inside the work folder) for this run and
#      removes it at the end;
#   2. starts Xvfb on a free display when DISPLAY is unset;
#   3. runs "kiln-host.exe info KilnWordPulse.dll" (must name "Kiln WordPulse")
#      and "kiln-host.exe render KilnWordPulse.dll --frames N --size WxH";
#   4. renders the same settings with the Linux kiln-host and plugin;
#   5. compares the PNG frames pixel by pixel (png_compare.py);
#   6. does the same for a few words that need shaping (Arabic, Devanagari)
#      or a fallback face (Japanese in an embedded family). Wine's own font
#      folder is empty, so the Linux machine's font folder
#      (/usr/share/fonts: Debian's Noto, DejaVu and Droid fonts) is linked
#      into the prefix's per-user font folder, and the Linux run gets an
#      empty HOME, so both catalogues hold the same faces.
# Every process it starts (Xvfb, the wineserver and its children) is ended on
# exit. Exit status: 0 pass, 1 failure, 77 skipped (a binary is missing).
#
# Usage: scripts/windows/wine-run.sh [options]
#   --win-dir DIR          Windows build folder (default: build-win)
#   --linux-host FILE      Linux kiln-host (default: found in build-winlinux)
#   --linux-plugin FILE    Linux KilnWordPulse.so (default: found in build-winlinux)
#   --work DIR             scratch folder (default: DIR-of-win-dir/wine-run)
#   --frames N             (default 3)     --size WxH (default 160x90)
#   --tolerance N          per-channel difference allowed (default 2)
#   --max-bad-fraction F   share of pixels allowed over it (default 0.001)
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"

WIN_DIR="$ROOT/build-win"
LINUX_HOST=""
LINUX_PLUGIN=""
WORK=""
FRAMES=3
SIZE=160x90
TOLERANCE=2
MAX_BAD=0.001
BOOT_TIMEOUT=180
RUN_TIMEOUT=180

while [ $# -gt 0 ]; do
  case "$1" in
    --win-dir) WIN_DIR="$2"; shift 2 ;;
    --linux-host) LINUX_HOST="$2"; shift 2 ;;
    --linux-plugin) LINUX_PLUGIN="$2"; shift 2 ;;
    --work) WORK="$2"; shift 2 ;;
    --frames) FRAMES="$2"; shift 2 ;;
    --size) SIZE="$2"; shift 2 ;;
    --tolerance) TOLERANCE="$2"; shift 2 ;;
    --max-bad-fraction) MAX_BAD="$2"; shift 2 ;;
    *) echo "wine-run: unknown option $1" >&2; exit 2 ;;
  esac
done

log() { echo "wine-run: $*"; }
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

# First file called NAME under DIR (build folders mirror the source tree).
find_in() {
  [ -d "$1" ] && find "$1" -maxdepth 4 -type f -name "$2" -not -path '*/wine-run/*' | sort | head -n 1
}

WIN_HOST="$(find_in "$WIN_DIR" kiln-host.exe || true)"
WIN_PLUGIN="$(find_in "$WIN_DIR" KilnWordPulse.dll || true)"
[ -n "$LINUX_HOST" ] || LINUX_HOST="$(find_in "$ROOT/build-winlinux" kiln-host || true)"
[ -n "$LINUX_PLUGIN" ] || LINUX_PLUGIN="$(find_in "$ROOT/build-winlinux" KilnWordPulse.so || true)"
# Absolute paths: the runs below work from inside the scratch folder.
abspath() { [ -z "$1" ] || readlink -f -- "$1"; }
WIN_HOST="$(abspath "$WIN_HOST")"
WIN_PLUGIN="$(abspath "$WIN_PLUGIN")"
LINUX_HOST="$(abspath "$LINUX_HOST")"
LINUX_PLUGIN="$(abspath "$LINUX_PLUGIN")"
[ -n "$WIN_HOST" ] || skip "kiln-host.exe not found under $WIN_DIR (scripts/windows/build.sh)"
[ -n "$WIN_PLUGIN" ] || skip "KilnWordPulse.dll not found under $WIN_DIR (scripts/windows/build.sh)"
[ -n "$LINUX_HOST" ] && [ -f "$LINUX_HOST" ] || skip "Linux kiln-host not found"
[ -n "$LINUX_PLUGIN" ] && [ -f "$LINUX_PLUGIN" ] || skip "Linux KilnWordPulse.so not found"
for tool in wine wineboot wineserver python3; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh)"
done

[ -n "$WORK" ] || WORK="$(cd "$WIN_DIR" && pwd)/wine-run"
rm -rf "$WORK"
mkdir -p "$WORK/bin" "$WORK/wine-frames" "$WORK/linux-frames"
WORK="$(cd "$WORK" && pwd)"

export WINEPREFIX="$WORK/prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko download prompts while booting the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LIBGL_ALWAYS_SOFTWARE=1

XVFB_PID=""
cleanup() {
  local status=$?
  if [ -d "$WINEPREFIX" ]; then
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    timeout 30 wineserver -w >/dev/null 2>&1 || true
    # A booted prefix is most of a gigabyte and serves this run only; the
    # logs and frames beside it stay for inspection.
    rm -rf "$WINEPREFIX"
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts Xvfb on the first display number with no lock file and no socket.
start_xvfb() {
  command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed and DISPLAY is unset"
  local n
  for n in $(seq 90 189); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 640x480x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    # The display is ours once its lock file names our Xvfb and the socket
    # is there; another run may have taken the same number a moment earlier.
    local i owner=""
    for i in $(seq 1 100); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      owner="$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null || true)"
      [ "$owner" = "$XVFB_PID" ] && [ -S "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if [ "$owner" = "$XVFB_PID" ] && [ -S "/tmp/.X11-unix/X$n" ] &&
      kill -0 "$XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$n"
      log "Xvfb on $DISPLAY (pid $XVFB_PID)"
      return
    fi
    # Lost a race for this display or it failed: try the next one.
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  fail "no free X display for Xvfb (see $WORK/xvfb.log)"
}

[ -n "${DISPLAY:-}" ] || start_xvfb

# Run from a folder holding the host and the plugin side by side, as a user
# would install them; Windows paths stay relative.
cp "$WIN_HOST" "$WIN_PLUGIN" "$WORK/bin/"
cd "$WORK/bin"

log "booting Wine prefix $WINEPREFIX"
timeout "$BOOT_TIMEOUT" wineboot -i >"$WORK/wineboot.log" 2>&1 ||
  fail "wineboot failed or timed out (see $WORK/wineboot.log)"

log "wine kiln-host.exe info KilnWordPulse.dll"
if ! timeout "$RUN_TIMEOUT" wine kiln-host.exe info KilnWordPulse.dll >"$WORK/info.txt" 2>&1; then
  cat "$WORK/info.txt"
  fail "kiln-host.exe info failed"
fi
tr -d '\r' <"$WORK/info.txt"
grep -qF "Kiln WordPulse" "$WORK/info.txt" || fail "info output does not name \"Kiln WordPulse\""

# The plugin's own frames, transparency included: no background under them.
render_args=(--frames "$FRAMES" --size "$SIZE" --background none)
log "wine kiln-host.exe render KilnWordPulse.dll ${render_args[*]}"
if ! timeout "$RUN_TIMEOUT" wine kiln-host.exe render KilnWordPulse.dll "${render_args[@]}" \
    --out ../wine-frames >"$WORK/wine-render.txt" 2>&1; then
  tr -d '\r' <"$WORK/wine-render.txt"
  fail "kiln-host.exe render failed"
fi

log "$LINUX_HOST render $LINUX_PLUGIN ${render_args[*]}"
if ! timeout "$RUN_TIMEOUT" "$LINUX_HOST" render "$LINUX_PLUGIN" "${render_args[@]}" \
    --out "$WORK/linux-frames" >"$WORK/linux-render.txt" 2>&1; then
  cat "$WORK/linux-render.txt"
  fail "Linux kiln-host render failed"
fi

log "comparing frames (tolerance $TOLERANCE, max bad fraction $MAX_BAD)"
python3 "$HERE/png_compare.py" --tolerance "$TOLERANCE" --max-bad-fraction "$MAX_BAD" \
  --expect-count "$FRAMES" "$WORK/wine-frames" "$WORK/linux-frames" ||
  fail "Wine frames differ from Linux frames (kept in $WORK)"

# --- words drawn from installed faces ---------------------------------------

SYSTEM_FONTS=/usr/share/fonts
[ -d "$SYSTEM_FONTS" ] || fail "$SYSTEM_FONTS is missing (scripts/setup.sh installs Debian's fonts)"
# The catalogue reads %LOCALAPPDATA%\Microsoft\Windows\Fonts; Wine follows
# the links into the Linux folder.
user_fonts="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Microsoft/Windows/Fonts"
[ -d "$(dirname "$(dirname "$(dirname "$user_fonts")")")" ] ||
  fail "the prefix has no AppData/Local folder for $(id -un)"
mkdir -p "$user_fonts"
cp -rs "$SYSTEM_FONTS/." "$user_fonts/"
mkdir -p "$WORK/linux-home" "$WORK/texts"

# name|font|text: one word, shown on every frame.
WORDS=(
  "arabic|Anton (Kiln)|مرحبا"
  "devanagari|Anton (Kiln)|नमस्ते"
  "japanese|Anton (Kiln)|日本語"
)
WORD_SIZE=320x180
for word in "${WORDS[@]}"; do
  IFS='|' read -r name font text <<<"$word"
  printf '%s\n' "$text" >"$WORK/texts/$name.txt"
  mkdir -p "$WORK/wine-$name" "$WORK/linux-$name"
  word_args=(--frames "$FRAMES" --size "$WORD_SIZE" --background none --input none
    --set "Font=$font")
  log "$name: wine kiln-host.exe render ${word_args[*]} --text-file ../texts/$name.txt"
  if ! timeout "$RUN_TIMEOUT" wine kiln-host.exe render KilnWordPulse.dll "${word_args[@]}" \
      --text-file "../texts/$name.txt" --out "../wine-$name" >"$WORK/wine-$name.txt" 2>&1; then
    tr -d '\r' <"$WORK/wine-$name.txt"
    fail "kiln-host.exe render of the $name word failed"
  fi
  if ! HOME="$WORK/linux-home" timeout "$RUN_TIMEOUT" "$LINUX_HOST" render "$LINUX_PLUGIN" \
      "${word_args[@]}" --text-file "$WORK/texts/$name.txt" --out "$WORK/linux-$name" \
      >"$WORK/linux-$name.txt" 2>&1; then
    cat "$WORK/linux-$name.txt"
    fail "Linux kiln-host render of the $name word failed"
  fi
  # The word must be there (not a blank frame on both sides): the input is
  # transparent, so all ink is the word's.
  python3 "$HERE/png_compare.py" --tolerance "$TOLERANCE" --max-bad-fraction "$MAX_BAD" \
    --expect-count "$FRAMES" --min-ink 400 "$WORK/wine-$name" "$WORK/linux-$name" ||
    fail "Wine frames of the $name word differ from Linux frames (kept in $WORK)"
done
log "pass"
