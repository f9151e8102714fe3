#!/bin/sh
# Fails when a source under src/ includes a header of a higher layer, or when
# src/ and the layer list disagree on the folders. The layers are given lowest
# first, as src/CMakeLists.txt adds them; a folder may include its own headers
# and those of any layer listed before it. Only platform/ may include
# <windows.h> or <EGL/...>.
# Usage: check_layers.sh SRC_DIR LAYER...
src="${1:?usage: check_layers.sh SRC_DIR LAYER...}"
shift
[ "$#" -gt 0 ] || { echo "check_layers: no layers given" >&2; exit 2; }
cd "$src" || exit 1
layers="$*"
status=0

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

# Lines like: area/file.cpp:12:#include "other/header.h"
# shellcheck disable=SC2086
upward="$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' $layers 2>/dev/null |
  awk -v layers="$layers" '
    BEGIN { n = split(layers, list, " "); for (i = 1; i <= n; ++i) rank[list[i]] = i }
    {
      split($0, path, "/"); from = path[1]
      target = $0; sub(/^[^"]*"/, "", target); sub(/\/.*/, "", target)
      if ((target in rank) && rank[target] > rank[from]) print from " -> " target ":  src/" $0
    }')"
if [ -n "$upward" ]; then
  echo "check_layers: includes from a lower layer to a higher one:"
  printf '%s\n' "$upward"
  status=1
fi

system="$(grep -rnE '#[[:space:]]*include[[:space:]]*<(windows\.h|EGL/)' . | grep -v '^\./platform/' || true)"
if [ -n "$system" ]; then
  echo "check_layers: only platform/ includes <windows.h> or <EGL/...>:"
  printf '%s\n' "$system"
  status=1
fi

[ "$status" -eq 0 ] && echo "check_layers: src/ includes follow the layers, lowest first: $layers"
exit "$status"
