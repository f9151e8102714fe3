#!/bin/sh
# Fails when docs/architecture.md does not name a folder under src/ (as
# "src/<path>/") or a GLSL file under src/ (by its file name), so that the
# map of the frame cannot fall behind the tree.
# Usage: check_map.sh PROJECT_DIR
root="${1:?usage: check_map.sh PROJECT_DIR}"
map="$root/docs/architecture.md"
[ -f "$map" ] || { echo "check_map: $map is missing"; exit 1; }
cd "$root" || exit 1
status=0

for dir in $(find src -mindepth 1 -type d | sort); do
  grep -qF "$dir/" "$map" || { echo "check_map: docs/architecture.md does not name $dir/"; status=1; }
done
for file in $(find src -name '*.glsl' | sort); do
  name="$(basename "$file")"
  # The name on its own: not as the tail of a longer file name.
  grep -qE "(^|[^A-Za-z0-9_.-])$(printf '%s' "$name" | sed 's/\./\\./g')" "$map" ||
    { echo "check_map: docs/architecture.md does not name $file"; status=1; }
done

[ "$status" -eq 0 ] && echo "check_map: docs/architecture.md names every src folder and GLSL file"
exit "$status"
