#!/usr/bin/env bash
# Builds the Linux tree twice more with sanitizers and runs the suites under
# them:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer: the unit and GL
#               suites (every report is an error; leaks included)
#   build-tsan  ThreadSanitizer: the stress suite (two threads, two contexts) and
#               the text changes composed on the background thread
# Mesa is not instrumented. scripts/sanitizers/*.supp hold the few reports
# whose every frame is inside the driver; none names a frame of ours.
#
# Usage: scripts/sanitize.sh [asan|tsan]...   (both when none is named)
# Environment: KILN_ASAN_BUILD_DIR, KILN_TSAN_BUILD_DIR (default build-asan,
# build-tsan under the repository), KILN_ASAN_CTEST_ARGS (extra ctest
# arguments for the ASan run, e.g. a -R filter).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ASAN_BUILD="${KILN_ASAN_BUILD_DIR:-$ROOT/build-asan}"
TSAN_BUILD="${KILN_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
SUPP="$ROOT/scripts/sanitizers"
runs=("$@")
[ ${#runs[@]} -eq 0 ] && runs=(asan tsan)

configure() {  # build dir, sanitizer flags
  cmake -S "$ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$2 -fno-omit-frame-pointer" -DCMAKE_CXX_FLAGS="$2 -fno-omit-frame-pointer" \
    ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} \
    ${CMAKE_C_COMPILER_LAUNCHER:+-DCMAKE_C_COMPILER_LAUNCHER=$CMAKE_C_COMPILER_LAUNCHER} >/dev/null
}

# The libraries the GL driver loads with dlopen that keep thread-locals in
# dynamic TLS (on Debian 12: LLVM, libelf, z3). LeakSanitizer's tracer
# misreads such a block now and then and crashes at exit after every test
# passed ("Tracer caught signal 11"); loaded at process start instead, their
# thread-locals come from the static TLS area and nothing is misread.
driver_dynamic_tls_libraries() {
  local driver lib
  for driver in /usr/lib/*/dri/swrast_dri.so; do
    [ -f "$driver" ] || continue
    for lib in $(ldd "$driver" | awk '/=> \// { print $3 }'); do
      readelf -lW "$lib" 2>/dev/null | grep -q ' TLS ' || continue
      readelf -d "$lib" 2>/dev/null | grep -q STATIC_TLS && continue
      case "$lib" in */libstdc++.so.*) continue ;; esac  # every test loads it at start
      printf '%s ' "$lib"
    done
  done
}

# The GL driver itself, kept loaded to the end of the process. A test that
# ends its EGL display (eglTerminate) otherwise unloads it, and LeakSanitizer
# then reports what the driver's globals still held as leaked from an
# unknown module (seen with llvmpipe on 15 threads).
driver_library() {
  local driver
  for driver in /usr/lib/*/dri/swrast_dri.so; do
    [ -f "$driver" ] && printf '%s ' "$driver"
  done
  return 0
}

status=0
for run in "${runs[@]}"; do
  start=$(date +%s)
  case "$run" in
    asan)
      configure "$ASAN_BUILD" "-fsanitize=address,undefined -fno-sanitize-recover=undefined"
      ninja -C "$ASAN_BUILD" -j2
      # Every report fails the test it happens in. The driver's dynamic-TLS
      # libraries and the driver are loaded first (so the runtime's
      # link-order check is off).
      preload="$(driver_dynamic_tls_libraries)$(driver_library)"
      export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0${preload:+:verify_asan_link_order=0}"
      export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPP/ubsan.supp"
      # shellcheck disable=SC2086
      LD_PRELOAD="${preload% }" ctest --test-dir "$ASAN_BUILD" --output-on-failure -j2 -L 'unit|gl' \
        ${KILN_ASAN_CTEST_ARGS:-} || status=1
      unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
      ;;
    tsan)
      configure "$TSAN_BUILD" "-fsanitize=thread"
      ninja -C "$TSAN_BUILD" -j2 stress_tests KilnWordPulse wordpulse_background_text_tests
      TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$SUPP/tsan.supp" \
        ctest --test-dir "$TSAN_BUILD" --output-on-failure -R '^(Threads|GlBackgroundText)\.' || status=1
      ;;
    *)
      echo "sanitize.sh: unknown run '$run' (asan or tsan)" >&2
      exit 2
      ;;
  esac
  echo "sanitize.sh: $run took $(( $(date +%s) - start )) s"
done
exit "$status"
