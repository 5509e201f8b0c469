#!/usr/bin/env bash
# Builds and runs every test: the g++ build, then the same tests in the
# clang AddressSanitizer/UndefinedBehaviorSanitizer build, then each fuzz
# target for a bounded time. GUI tests need an X display: without one, the
# runs go through xvfb-run.
#   tools/run-tests.sh            everything
#   tools/run-tests.sh --quick    the g++ build only
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
quick=0
[ "${1:-}" = "--quick" ] && quick=1

# -noreset: by default the X server resets whenever its last client leaves,
# and a test process that connects during the reset cannot open the display.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; fi
}

run_config() {  # <build dir> [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  with_display ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "run-tests: $(tools/run32 --how)"
run_config build
if [ $quick = 0 ]; then
  # The sanitizer build's programs carry their ASan and UBSan options
  # (tools/sanitizer/SanitizerDefaults.c). Under qemu (started by the build
  # or a binfmt_misc registration), keep a 32-bit program to the 3 GiB that
  # ASan's shadow covers.
  export QEMU_RESERVED_VA=${QEMU_RESERVED_VA:-0xc0000000}
  run_config build-sanitize -DCMAKE_TOOLCHAIN_FILE=cmake/i386-clang-sanitize.cmake
  # The fuzzers get at most what is left of 5,000 s since the start (CI
  # allows 5,400 for everything), and never more than their own 2,400.
  left=$((5000 - SECONDS))
  [ $left -gt 2400 ] && left=2400
  [ $left -lt 300 ] && left=300
  export QZ_FUZZ_TOTAL_SECONDS=${QZ_FUZZ_TOTAL_SECONDS:-$left}
  if [ -x tools/run-fuzzers.sh ]; then tools/run-fuzzers.sh build-sanitize; fi
fi
echo "all tests passed"
