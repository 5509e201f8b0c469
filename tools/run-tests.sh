#!/usr/bin/env bash
# Builds and runs every test: the g++ build, then the same tests in the
# clang AddressSanitizer/UndefinedBehaviorSanitizer build, then each fuzz
# target for a bounded time.
#   tools/run-tests.sh [--quick] [--jobs N]
#     --quick    the g++ build only
#     --jobs N   build with N jobs and run N tests at a time (default: the
#                number of processors; QZ_TEST_JOBS sets it too), for a
#                machine shared with other work
# GUI tests need X servers: without a DISPLAY, the script starts one Xvfb
# per job, so that GUI tests run side by side, each on a server of its own;
# with a DISPLAY, they all use that one, one at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${QZ_TEST_JOBS:-$(nproc)}
quick=0
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --jobs) jobs=${2:?--jobs needs a number}; shift ;;
    --jobs=*) jobs=${1#--jobs=} ;;
    *) echo "usage: tools/run-tests.sh [--quick] [--jobs N]" >&2; exit 2 ;;
  esac
  shift
done
case $jobs in '' | *[!0-9]* | 0) echo "run-tests: --jobs needs a positive number, not '$jobs'" >&2; exit 2 ;; esac

servers_dir=$(mktemp -d)
server_pids=()
stop_servers() {
  if [ ${#server_pids[@]} -gt 0 ]; then kill "${server_pids[@]}" 2>/dev/null || true; fi
  rm -rf "$servers_dir"
}
trap stop_servers EXIT
# A run stopped by a signal still stops its servers.
trap 'exit 130' INT TERM HUP

# Starts <count> Xvfb servers on free display numbers and writes the ctest
# resource file that names them; DISPLAY becomes the first, for the tests
# that ask for no server of their own. -noreset: by default an X server
# resets whenever its last client leaves, and a test process that connects
# during the reset cannot open the display.
start_servers() {  # <count>
  local count=$1 index number tries ids=()
  for ((index = 0; index < count; index++)); do
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp \
      3>"$servers_dir/display$index" 2>"$servers_dir/log$index" &
    server_pids+=($!)
  done
  for ((index = 0; index < count; index++)); do
    # Xvfb writes its display number once it takes connections.
    for ((tries = 0; tries < 600; tries++)); do
      number=""
      if [ -s "$servers_dir/display$index" ] && [ -z "$(tail -c 1 "$servers_dir/display$index")" ]; then
        number=$(tr -dc 0-9 <"$servers_dir/display$index")
        break
      fi
      if ! kill -0 "${server_pids[$index]}" 2>/dev/null; then
        echo "run-tests: Xvfb did not start:" >&2
        cat "$servers_dir/log$index" >&2
        exit 1
      fi
      sleep 0.1
    done
    [ -n "$number" ] || { echo "run-tests: Xvfb gave no display number" >&2; exit 1; }
    ids+=("{\"id\": \"$number\", \"slots\": 1}")
  done
  export DISPLAY=":$(tr -dc 0-9 <"$servers_dir/display0")"
  local IFS=,
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"xserver": [%s]}]}\n' "${ids[*]}" \
    >"$servers_dir/x-servers.json"
}

ctest_args=()
if [ -z "${DISPLAY:-}" ]; then
  count=$((jobs < 16 ? jobs : 16))
  start_servers "$count"
  ctest_args=(--resource-spec-file "$servers_dir/x-servers.json")
  echo "run-tests: $count X servers"
fi

run_config() {  # <build dir> [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # A build that gives ctest no tests has tested nothing: that fails too.
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "${ctest_args[@]}"
}

echo "run-tests: $(tools/run32 --how); $jobs jobs"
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
  export QZ_FUZZ_JOBS=${QZ_FUZZ_JOBS:-$jobs}
  if [ -x tools/run-fuzzers.sh ]; then tools/run-fuzzers.sh build-sanitize; fi
fi
echo "all tests passed"
