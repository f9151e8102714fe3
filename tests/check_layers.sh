#!/bin/sh
# Fails when a source under src/ includes a header of a layer it does not
# stand on, or when src/ and the layer list disagree on the folders. Each
# layer is given as NAME:USES, lowest first, as src/CMakeLists.txt lists
# them; USES names the layers it is built directly on (space or comma
# separated). A folder may include its own headers and those of every layer
# reachable through its uses. Only platform/ may include <windows.h> or
# <EGL/...>.
# Usage: check_layers.sh SRC_DIR NAME:USES...
src="${1:?usage: check_layers.sh SRC_DIR NAME:USES...}"
shift
[ "$#" -gt 0 ] || { echo "check_layers: no layers given" >&2; exit 2; }
cd "$src" || exit 1
status=0

# "name:use use" per argument, into one line per layer: name use...
graph="$(for entry in "$@"; do
  case "$entry" in
    *:*) printf '%s %s\n' "${entry%%:*}" "$(printf '%s' "${entry#*:}" | tr ',' ' ')" ;;
    *) printf '%s\n' "$entry" ;;
  esac
done)"
layers="$(printf '%s\n' "$graph" | awk '{ print $1 }' | tr '\n' ' ')"

# Every use must be a layer listed before the one that uses it.
order="$(printf '%s\n' "$graph" | awk '
  { rank[$1] = NR
    for (i = 2; i <= NF; ++i)
      if (!($i in rank)) print "check_layers: " $1 " uses " $i ", which is not a layer listed before it" }')"
if [ -n "$order" ]; then
  printf '%s\n' "$order"
  status=1
fi

for dir in */; do
  dir="${dir%/}"
  case " $layers " in
    *" $dir "*) ;;
    *) echo "check_layers: src/$dir is not in the layer list: $layers"; status=1 ;;
  esac
done
for layer in $layers; do
  [ -d "$layer" ] || { echo "check_layers: layer $layer has no folder src/$layer"; status=1; }
done

# Lines like: area/file.cpp:12:#include "other/header.h", checked against the
# layers each area reaches through its uses.
# shellcheck disable=SC2086
bad="$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' $layers 2>/dev/null |
  awk -v graph="$graph" '
    BEGIN {
      n = split(graph, lines, "\n")
      for (i = 1; i <= n; ++i) {
        m = split(lines[i], f, " ")
        layer[f[1]] = 1
        reach[f[1], f[1]] = 1
        for (j = 2; j <= m; ++j) {
          # Listed lowest first, so a use already knows all it reaches.
          for (k in layer) if (reach[f[j], k]) reach[f[1], k] = 1
        }
      }
    }
    {
      split($0, path, "/"); from = path[1]
      target = $0; sub(/^[^"]*"/, "", target); sub(/\/.*/, "", target)
      if ((target in layer) && !reach[from, target]) print from " -> " target ":  src/" $0
    }')"
if [ -n "$bad" ]; then
  echo "check_layers: includes of a layer the folder does not stand on:"
  printf '%s\n' "$bad"
  status=1
fi

system="$(grep -rnE '#[[:space:]]*include[[:space:]]*<(windows\.h|EGL/)' . | grep -v '^\./platform/' || true)"
if [ -n "$system" ]; then
  echo "check_layers: only platform/ includes <windows.h> or <EGL/...>:"
  printf '%s\n' "$system"
  status=1
fi

[ "$status" -eq 0 ] && echo "check_layers: src/ includes follow the layers: $*"
exit "$status"
