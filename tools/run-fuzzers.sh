#!/usr/bin/env bash
# Runs every libFuzzer program of a sanitizer build (the executables named
# fuzz_*) for a bounded time each, starting from its seed corpus in
# tests/fuzz/corpus/<name>/ and, when present, its dictionary
# tests/fuzz/<name>.dict. Inputs the run discovers go to
# <build dir>/fuzz/corpus/<name>/, findings to <build dir>/fuzz/artifacts/;
# the repository's corpus is only read.
#   tools/run-fuzzers.sh <sanitizer build dir>
# FUZZ_SECONDS sets the time per target (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/run-fuzzers.sh <sanitizer build dir>}
seconds=${FUZZ_SECONDS:-30}

mapfile -t targets < <(find "$build" -type f -name 'fuzz_*' -perm -u+x | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz_* programs in $build" >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

for target in "${targets[@]}"; do
  name=$(basename "$target")
  # Programs that cannot start natively (a kernel without 32-bit support)
  # run under the emulator, as ctest runs the tests.
  runner=()
  if ! "$target" -help=1 >/dev/null 2>&1; then runner=(qemu-i386 -L /); fi
  seeds=tests/fuzz/corpus/$name
  work=$build/fuzz/corpus/$name
  artifacts=$build/fuzz/artifacts
  mkdir -p "$work" "$artifacts"
  args=(-max_total_time="$seconds" -timeout=20 -print_final_stats=1
        -artifact_prefix="$artifacts/$name-")
  if [ -f "tests/fuzz/$name.dict" ]; then args+=(-dict="tests/fuzz/$name.dict"); fi
  dirs=("$work")
  if [ -d "$seeds" ]; then dirs+=("$seeds"); fi
  echo "run-fuzzers: $name for ${seconds}s"
  if ! "${runner[@]}" "$target" "${args[@]}" "${dirs[@]}"; then
    echo "run-fuzzers: $name found a failure; the input is in $artifacts" >&2
    exit 1
  fi
done
echo "run-fuzzers: all targets ran clean"
