#!/usr/bin/env bash
# Builds the fuzz harnesses with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, one after the
# other (the machine's cores are shared). New crashes are written to
# fuzz-out/crashes/<harness>/; turn each into a small file under
# tests/fuzz/regressions/<harness>/ together with its fix, so the ordinary
# test run replays it.
#
# Usage: scripts/fuzz.sh [MINUTES] [HARNESS...]
#   MINUTES per harness (default 2); HARNESS names default to all:
#   font_names font_face logo words lrc shader_rewrite plugmain
# Environment: KILN_FUZZ_BUILD (default build-fuzz), KILN_FUZZ_OUT (default
#   fuzz-out), KILN_FUZZ_RUNS (stop a harness after this many executions),
#   KILN_FUZZ_JOBS (parallel workers per harness, default 1), KILN_FUZZ_TIMEOUT
#   (seconds one input may take before it counts as a hang, default 60; the
#   largest pictures the logo decoder accepts take several seconds under the
#   sanitizers, and over a minute on a heavily loaded machine).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MINUTES="${1:-2}"
shift || true
HARNESSES=("$@")
[ "${#HARNESSES[@]}" -gt 0 ] || HARNESSES=(font_names font_face logo words lrc shader_rewrite plugmain)
BUILD="${KILN_FUZZ_BUILD:-$ROOT/build-fuzz}"
OUT="${KILN_FUZZ_OUT:-$ROOT/fuzz-out}"
JOBS="${KILN_FUZZ_JOBS:-1}"

command -v clang++-14 >/dev/null || { echo "fuzz.sh: clang++-14 is needed (apt-get install clang-14)" >&2; exit 1; }

launcher=()
command -v ccache >/dev/null &&
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKILN_FUZZ=ON "${launcher[@]}" >/dev/null
targets=(kiln-fuzz-seeds)
for h in "${HARNESSES[@]}"; do targets+=("fuzz_$h"); done
ninja -C "$BUILD" -j2 "${targets[@]}"

# Seeds come from the clang build's own generator (uninstrumented output).
SEEDS="$OUT/seeds"
ASAN_OPTIONS=detect_leaks=0 "$BUILD/tests/fuzz/kiln-fuzz-seeds" "$SEEDS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for h in "${HARNESSES[@]}"; do
  corpus="$OUT/corpus/$h"
  crashes="$OUT/crashes/$h"
  mkdir -p "$corpus" "$crashes"
  inputs=("$corpus" "$SEEDS/$h")
  [ -d "$ROOT/tests/fuzz/regressions/$h" ] && inputs+=("$ROOT/tests/fuzz/regressions/$h")
  args=(-max_total_time=$((MINUTES * 60)) -timeout="${KILN_FUZZ_TIMEOUT:-60}" -rss_limit_mb=4096 -max_len=262144
        -artifact_prefix="$crashes/" -print_final_stats=1)
  [ -n "${KILN_FUZZ_RUNS:-}" ] && args+=(-runs="$KILN_FUZZ_RUNS")
  [ "$JOBS" -gt 1 ] && args+=(-jobs="$JOBS" -workers="$JOBS")
  echo "== $h: ${MINUTES} min"
  log="$OUT/$h.log"
  if ! "$BUILD/tests/fuzz/fuzz_$h" "${args[@]}" "${inputs[@]}" >"$log" 2>&1; then
    status=1
    echo "   crash: see $log and $crashes/" >&2
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" | sed 's/^/   /' || true
done
exit "$status"
