#!/usr/bin/env bash
# Runs every libFuzzer target (an executable named fuzz_*) of a sanitizer
# build for a bounded time, starting from its seed corpus in
# tests/fuzz/corpus/<target>/ (copied, so the seeds stay as committed) and,
# when there is one, its dictionary tests/fuzz/<target>.dict.
#   tools/run-fuzzers.sh [build dir] [seconds per target]
# The time also comes from QZ_FUZZ_SECONDS; the default is 60 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-sanitize}
seconds=${2:-${QZ_FUZZ_SECONDS:-60}}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mapfile -t targets < <(find "$dir" -type f -name 'fuzz_*' -perm -u+x | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz targets in $dir"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$corpus/"; fi
  # 32-bit programs run through the emulator where the kernel cannot start them.
  runner=()
  mkdir -p "$work/empty"
  if ! "$target" -runs=0 "$work/empty" >/dev/null 2>&1; then runner=(qemu-i386 -L /); fi
  dict=()
  if [ -f "tests/fuzz/$name.dict" ]; then dict=(-dict="tests/fuzz/$name.dict"); fi
  echo "run-fuzzers: $name for ${seconds}s"
  status=0
  "${runner[@]}" "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$work/$name-" "$corpus" >"$work/$name.log" 2>&1 || status=$?
  tail -n 12 "$work/$name.log"
  if [ "$status" -ne 0 ]; then
    for artifact in "$work/$name"-*; do
      [ -e "$artifact" ] && cp "$artifact" . && echo "run-fuzzers: kept $(basename "$artifact")"
    done
    echo "run-fuzzers: $name failed"
    exit 1
  fi
done
echo "run-fuzzers: all targets ran clean"
