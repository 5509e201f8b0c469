#!/usr/bin/env bash
# Runs every libFuzzer target (an executable named fuzz_*) of a sanitizer
# build from its seed corpus in tests/fuzz/corpus/<target>/ (copied, so the
# seeds stay as committed) and, when there is one, its dictionary
# tests/fuzz/<target>.dict.
#   tools/run-fuzzers.sh [build dir] [inputs per target]
# Each target runs a fixed number of inputs from a fixed seed: the number in
# tests/fuzz/<target>.runs (targets differ a hundredfold in speed), else
# 100000; the argument or QZ_FUZZ_RUNS sets it for every target. QZ_FUZZ_SEED
# picks another seed. The seed fixes how a run starts, not every input after
# it: libFuzzer also mutates with values the code compared, addresses among
# them, and those differ from one run to the next. So a failure is
# reproduced from the input the run keeps, not by running the seed again.
#
# The limits hold on a slow or heavily loaded machine, where every program
# runs under an emulator and may be stalled for many seconds, yet still end
# a real fault:
#   - one input: QZ_FUZZ_TIMEOUT seconds (default 300) of wall-clock time.
#     An input takes milliseconds; only a hang comes near this. libFuzzer's
#     own limit relies on an alarm that the emulator does not always
#     deliver, so this script also watches the inputs: every target copies
#     the input it runs into <build dir>/fuzz-logs/<target>/current-input
#     (tests/fuzz/InputRecorder.cpp, which also counts them), and a target
#     whose count has not moved for that long is stopped, its input kept as
#     stuck-input beside the log.
#   - a whole target: QZ_FUZZ_WALL_SECONDS (default 3600) of wall-clock time,
#     then it is killed; a target takes about a minute on an idle machine.
#   - all targets together: QZ_FUZZ_TOTAL_SECONDS (default 2400), so that the
#     whole run fits the CI's time with the builds and tests before it. A
#     target gets at most what is left of it; a run that spends it all fails
#     and names the targets that did not run. QZ_FUZZ_JOBS targets (default
#     1) run at a time, each printing its report whole when it ends.
#   - memory: libFuzzer stops a target whose memory passes 1024 MB (the
#     targets stay under 300 MB, and load does not change that) or that asks
#     for a single block of 128 MB or more, reported as an out-of-memory
#     finding. That bound stays below the blocks the sanitizer build cannot
#     free under the emulator (ASan stops at a failed check when freeing a
#     block of about 256 MB or more that ends at the top of the 3 GiB the
#     emulator is given), so a huge allocation is the target's finding,
#     not a crash of the sanitizer.
#
# A run that libFuzzer itself ends with a SIGFPE in its own code (see
# own_fault_input below) is not the target's failure: the input it was on is
# run alone, and when that passes, the target runs again (another seed, the
# corpus grown so far), at most QZ_FUZZ_OWN_FAULT_RETRIES times (default 3),
# within the same wall-clock limit. Any other end, or that input failing on
# its own, fails the run.
#
# Every target's log goes to <build dir>/fuzz-logs/<target>/log, beside any
# input libFuzzer wrote (crash-, timeout-, oom-, slow-unit-...). When a
# target fails, that folder is also copied to
# <build dir>/fuzz-failures/<target>-<UTC time>/, which later runs leave
# alone; the run prints its path, the head of the report and a command that
# runs the failing input again, then fails.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-sanitize}
all_runs=${2:-${QZ_FUZZ_RUNS:-}}
seed=${QZ_FUZZ_SEED:-1}
wall=${QZ_FUZZ_WALL_SECONDS:-3600}
total=${QZ_FUZZ_TOTAL_SECONDS:-2400}
unit_timeout=${QZ_FUZZ_TIMEOUT:-300}
fuzz_jobs=${QZ_FUZZ_JOBS:-1}
# The shell reads a word that is no number as 0 or as the name of another
# variable, which would change the run without a word: refuse it.
whole_number() {  # <what> <value> <least>
  case $2 in
    '' | *[!0-9]*) ;;
    *) [ "$2" -ge "$3" ] 2>/dev/null && return 0 ;;
  esac
  echo "run-fuzzers: $1 must be a whole number of at least $3, not '$2'" >&2
  exit 2
}
if [ -n "$all_runs" ]; then whole_number "the inputs per target (or QZ_FUZZ_RUNS)" "$all_runs" 1; fi
whole_number QZ_FUZZ_SEED "$seed" 0
whole_number QZ_FUZZ_WALL_SECONDS "$wall" 1
whole_number QZ_FUZZ_TOTAL_SECONDS "$total" 1
whole_number QZ_FUZZ_TIMEOUT "$unit_timeout" 1
whole_number QZ_FUZZ_JOBS "$fuzz_jobs" 1
# A smaller quarantine than ASan's 256 MB keeps a long run's memory low;
# use-after-free is still caught for the most recent 64 MB of frees. The
# other options are built into the programs; ASAN_OPTIONS set by the caller
# come after, so they win.
export ASAN_OPTIONS="quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# qemu-i386 gives a 32-bit program all 4 GiB, while ASan maps shadow only for
# the lower 3 GiB it expects of a 32-bit kernel; memory qemu hands out above
# that fails ASan's checks. Keep the emulator to 3 GiB (also when it is
# started through a binfmt_misc registration).
export QEMU_RESERVED_VA=${QEMU_RESERVED_VA:-0xc0000000}

# A folder without targets (missing, not built yet, or the g++ build, which
# makes none) fuzzes nothing: that is a failure, not a clean run.
if [ ! -d "$dir" ]; then
  echo "run-fuzzers: there is no build folder $dir" >&2
  exit 1
fi
mapfile -t targets < <(find "$dir" -type f -name 'fuzz_*' -perm -u+x | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz targets in $dir: only the sanitizer build makes them" \
    "(cmake -S . -B $dir -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386-clang-sanitize.cmake," \
    "then cmake --build $dir)" >&2
  exit 1
fi

# Prints where a failed target's log reports the fault (a sanitizer or
# libFuzzer error, an alarm, a deadly signal), or its end when no such line
# is found.
report_head() {  # <log>
  local log=$1 first
  first=$(grep -n -m 1 -E '^==[0-9]+== ?ERROR|^ERROR|runtime error:|^ALARM|DEADLYSIGNAL|CHECK failed|uncaught target signal|libFuzzer: run interrupted' "$log" | cut -d: -f1 || true)
  if [ -n "$first" ]; then
    sed -n "$((first > 3 ? first - 3 : 1)),$((first + 40))p" "$log"
  else
    tail -n 40 "$log"
  fi
}

# The count of inputs a target has started, bytes 4-7 of its input file;
# empty while there is no such file.
inputs_started() {  # <input file>
  od -An -t u4 -j 4 -N 4 "$1" 2>/dev/null | tr -d ' ' || true
}

# Watches a running target through its input file (inputs_started) until
# the target ends. When the count has not moved for the limit of one input,
# the target is stopped (timeout sends the signal on, and kills it 30 s later
# if it has not ended), the input it was on is kept as <out>/stuck-input, and
# `stuck` is set.
watch_inputs() {  # <pid of timeout> <input file> <out dir>
  local pid=$1 file=$2 out=$3 last="" count since=$SECONDS length
  stuck=0
  while kill -0 "$pid" 2>/dev/null; do
    count=$(inputs_started "$file")
    if [ "$count" != "$last" ]; then
      last=$count
      since=$SECONDS
    elif [ $((SECONDS - since)) -ge "$unit_timeout" ]; then
      stuck=1
      kill -TERM "$pid" 2>/dev/null || true
      while kill -0 "$pid" 2>/dev/null; do sleep 1; done
      if [ "$(head -c 4 "$file" 2>/dev/null)" = QZFI ]; then
        length=$(od -An -t u4 -j 8 -N 4 "$file" | tr -d ' ')
        head -c $((16 + length)) "$file" | tail -c "$length" >"$out/stuck-input"
      fi
      return
    fi
    sleep 2
  done
}

# libFuzzer of clang 14 for i386 under qemu sometimes ends in its own code:
# a divide error (SIGFPE) in its mutation code (MutateAndTestOne), after
# some 35,000 to 780,000 inputs. Such an end is told apart by its stack: a
# SIGFPE whose top frame lies in libFuzzer's code (namespace fuzzer::), not
# in the target. Prints the input libFuzzer kept for it (none when it kept
# none) and succeeds when the log shows such an end.
own_fault_input() {  # <log> <out dir>
  local log=$1 out=$2 top input
  top=$(awk '/ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer): FPE|ERROR: libFuzzer: deadly signal/ { seen = 1 }
             seen && /^ *#0 / { print; exit }' "$log")
  grep -q -E 'FPE|SIGFPE|signal 8' "$log" || return 1
  case $top in *" fuzzer::"*) ;; *) return 1 ;; esac
  for input in "$out"/crash-*; do
    [ -e "$input" ] && { echo "$input"; return 0; }
  done
  echo ""
}
own_fault_retries=${QZ_FUZZ_OWN_FAULT_RETRIES:-3}

logs="$dir/fuzz-logs"
rm -rf "$logs"
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty"
# Runs one target and writes what it has to say to standard output; the
# status is 0 when it ran clean. <limit> is its wall-clock bound in seconds.
run_target() {  # <target> <limit>
  local target=$1 limit=$2 name corpus out runner probed run_limit runs dict seeds start status pid kept program input
  name=$(basename "$target")
  corpus="$work/$name"
  out="$logs/$name"
  mkdir -p "$corpus" "$out"
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$corpus/"; fi
  # 32-bit programs run through the emulator where the kernel cannot start
  # them. The probe is bounded too, and its time is taken from the target's
  # limit: a program that hangs even here fails the real run at what is
  # left of it.
  runner=()
  probed=$SECONDS
  if ! timeout -k 10 "$((limit < 300 ? limit : 300))" "$target" -runs=0 "$work/empty" >/dev/null 2>&1; then
    runner=(qemu-i386 -L /)
  fi
  run_limit=$((limit - (SECONDS - probed)))
  [ "$run_limit" -gt 0 ] || run_limit=1
  runs=100000
  if [ -n "$all_runs" ]; then
    runs=$all_runs
  elif [ -f "tests/fuzz/$name.runs" ]; then
    runs=$(tr -dc 0-9 <"tests/fuzz/$name.runs")
  fi
  dict=()
  if [ -f "tests/fuzz/$name.dict" ]; then dict=(-dict="tests/fuzz/$name.dict"); fi
  # The seeds are named one by one: a 32-bit libFuzzer under qemu lists no
  # files in a folder (the host's 64-bit directory offsets do not fit the
  # 32-bit getdents it calls), so it would start from nothing.
  seeds=()
  if [ -n "$(ls -A "$corpus")" ]; then
    find "$corpus" -type f | paste -sd, >"$work/$name.seeds"
    seeds=(-seed_inputs="@$work/$name.seeds")
  fi
  echo "run-fuzzers: $name, $runs inputs from seed $seed (at most ${limit}s)"
  start=$SECONDS
  local attempt=0 run_seed=$seed fault left_limit left_runs=$runs done_runs
  while :; do
    status=0
    left_limit=$((run_limit - (SECONDS - start)))
    [ "$left_limit" -gt 0 ] || left_limit=1
    QZ_FUZZ_INPUT_FILE="$out/current-input" \
      timeout -k 30 "$left_limit" "${runner[@]}" "$target" -runs="$left_runs" -seed="$run_seed" -timeout="$unit_timeout" \
      -rss_limit_mb=1024 -malloc_limit_mb=128 -print_final_stats=1 "${dict[@]}" "${seeds[@]}" \
      -artifact_prefix="$out/" "$corpus" >"$out/log" 2>&1 &
    pid=$!
    watch_inputs "$pid" "$out/current-input" "$out"
    wait "$pid" || status=$?
    # The inputs this attempt started: a run again makes only the rest, so
    # that it fits in the time the whole run was given.
    done_runs=$(inputs_started "$out/current-input")
    rm -f "$out/current-input"
    [ "$status" -ne 0 ] && [ "$stuck" -eq 0 ] && [ "$attempt" -lt "$own_fault_retries" ] || break
    fault=$(own_fault_input "$out/log" "$out") || break
    # The input it was on, run alone, must pass: then the fault was the
    # fuzzer's, and the run starts again from the corpus it has grown.
    if [ -n "$fault" ] && ! timeout -k 10 "$unit_timeout" "${runner[@]}" "$target" "$fault" >"$out/own-fault-check" 2>&1; then
      echo "run-fuzzers: $name: the input of a SIGFPE in libFuzzer's code fails on its own too"
      break
    fi
    attempt=$((attempt + 1))
    mv "$out/log" "$out/log.fuzzer-fault-$attempt"
    [ -z "$fault" ] || mv "$fault" "$out/fuzzer-fault-$attempt-input"
    echo "run-fuzzers: $name: libFuzzer's own fault (SIGFPE in its mutation code, not in the target);" \
      "run again ($attempt of $own_fault_retries), its log kept as log.fuzzer-fault-$attempt"
    run_seed=$((seed + attempt))
    case $done_runs in '' | *[!0-9]*) done_runs=0 ;; esac
    left_runs=$((left_runs > done_runs + 1 ? left_runs - done_runs : 1))
  done
  if [ "$stuck" -eq 1 ]; then
    echo "run-fuzzers: $name ran one input for more than ${unit_timeout}s and was stopped; the input is kept"
    [ "$status" -ne 0 ] || status=1
  fi
  if [ "$status" -eq 0 ]; then
    grep -E '^(Done|stat::)' "$out/log" || true
    echo "run-fuzzers: $name clean in $((SECONDS - start))s"
    return 0
  fi
  if [ "$stuck" -eq 0 ] && { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; }; then
    echo "run-fuzzers: $name did not finish within ${limit}s and was killed$([ "$limit" -lt "$wall" ] && echo ", all that was left of the ${total}s for all targets")"
  fi
  kept="$dir/fuzz-failures/$name-$(date -u +%Y%m%dT%H%M%SZ)"
  mkdir -p "$kept"
  cp -r "$out/." "$kept/"
  kept=$(cd "$kept" && pwd)
  program="$(cd "$(dirname "$target")" && pwd)/$name"
  echo "run-fuzzers: $name failed (status $status) after $((SECONDS - start))s; its report:"
  report_head "$kept/log"
  echo "run-fuzzers: the whole log and the inputs libFuzzer wrote are kept in $kept"
  for input in "$kept"/crash-* "$kept"/timeout-* "$kept"/oom-* "$kept"/leak-* "$kept"/stuck-input; do
    [ -e "$input" ] || continue
    echo "run-fuzzers: run it again with: QEMU_RESERVED_VA=$QEMU_RESERVED_VA ${runner[*]}${runner[*]:+ }$program $input"
  done
  return 1
}

# The targets run QZ_FUZZ_JOBS at a time (default 1); each one's report is
# printed whole when it ends. A failure starts no further target; the run
# fails once those running have ended.
declare -A running=()
failed=0
finish_one() {
  local ended=""
  wait -n -p ended "${!running[@]}" || failed=1
  cat "$work/${running[$ended]}.report"
  unset "running[$ended]"
}
for index in "${!targets[@]}"; do
  target=${targets[$index]}
  while [ ${#running[@]} -ge "$fuzz_jobs" ]; do finish_one; done
  [ $failed -eq 0 ] || break
  left=$((total - SECONDS))
  if [ "$left" -le 0 ]; then
    echo "run-fuzzers: the ${total}s for all targets are spent; not run:" \
      "$(for t in "${targets[@]:$index}"; do basename "$t"; done | paste -sd' ')"
    failed=1
    break
  fi
  name=$(basename "$target")
  run_target "$target" $((wall < left ? wall : left)) >"$work/$name.report" 2>&1 &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done
[ $failed -eq 0 ] || exit 1
echo "run-fuzzers: all targets ran clean"
