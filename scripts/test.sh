#!/usr/bin/env bash
# Sets up a fresh machine, builds everything (Linux plugin, host and tests;
# the Windows DLL and host with mingw-w64) and runs the whole test suite:
# unit, GL (llvmpipe, headless), stress and Windows (binary checks and a Wine
# run), then the sanitizer builds and runs of scripts/sanitize.sh.
#
# Usage: scripts/test.sh [ctest arguments...]   e.g. scripts/test.sh -L unit
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${KILN_BUILD_DIR:-$ROOT/build}"
BUILD_WIN="${KILN_WINDOWS_BUILD_DIR:-$ROOT/build-win}"

# Seconds each stage took, printed at the end (README's test section quotes
# them).
times=()
stage_start=$(date +%s)
stage_done() {
  local now
  now=$(date +%s)
  times+=("$1 $((now - stage_start)) s")
  stage_start=$now
}
report_times() {
  if [ ${#times[@]} -gt 0 ]; then
    echo "test.sh: stage times: $(printf '%s; ' "${times[@]}")"
  fi
}
trap report_times EXIT

"$ROOT/scripts/setup.sh"
stage_done setup

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKILN_WERROR=ON \
  -DKILN_TESTS=ON -DKILN_WINDOWS_BUILD_DIR="$BUILD_WIN"
ninja -C "$BUILD" -j2
stage_done build
"$ROOT/scripts/windows/build.sh" "$BUILD_WIN"
stage_done windows-build

log="$BUILD/ctest.log"
set +e
ctest --test-dir "$BUILD" --output-on-failure -j2 "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
stage_done tests
# Every test must really run here: a skipped Windows test means its binaries
# were missing, which is a failure of this script, not of the code under test.
if grep -q "(Skipped)" "$log"; then
  echo "test.sh: some tests were skipped; the full suite must run" >&2
  exit 1
fi
[ "$status" -eq 0 ] || exit "$status"
# The unit and GL suites under ASan+UBSan, the stress suite under TSan; only
# for the whole suite (a filtered run checks just what it names).
if [ $# -eq 0 ]; then
  "$ROOT/scripts/sanitize.sh"
  stage_done sanitizers
fi
