#!/usr/bin/env bash
# Checks that a test run cannot pass without running what it was given:
#   test-runner-checks.sh list-inputs
#     a file a test binary makes a test of (a SQL script), added or removed
#     after the tests were last listed, is run (or no longer run) by the next
#     ctest, without a build: a small project of its own whose stand-in test
#     binary makes one test per file, listed by gtest_discover_tests as the
#     test binaries are (cmake/TestListInputs.cmake).
#   test-runner-checks.sh empty-filter <test binary>
#     a test binary given a filter that selects none of its tests fails
#     (tests/support/TestMain.cpp), also when its tests are sharded; a shard
#     that holds none of the selected tests passes.
#   test-runner-checks.sh fuzzers-without-targets [<build folder without fuzz targets>...]
#     tools/run-fuzzers.sh fails on a missing or empty folder and on each
#     folder given (the g++ build, which makes no fuzz targets).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Runs a command that must fail with status 1 and print <text>.
must_fail() {  # <text> <command>...
  local text=$1 status=0
  shift
  "$@" >"$scratch/out" 2>&1 || status=$?
  [ "$status" -eq 1 ] || { cat "$scratch/out" >&2; fail "$* ended with status $status, not 1"; }
  grep -qF -- "$text" "$scratch/out" || { cat "$scratch/out" >&2; fail "$* did not say: $text"; }
  echo "ok: $* failed, saying: $text"
}

# Runs a command that must pass.
must_pass() {  # <what> <command>...
  local what=$1 status=0
  shift
  "$@" >"$scratch/out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$scratch/out" >&2; fail "$what: $* ended with status $status"; }
  echo "ok: $what"
}

list_inputs() {
  local project=$scratch/project
  mkdir -p "$project/cases"
  cat >"$project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(ListInputs NONE)
enable_testing()
include(GoogleTest)
include([==[$source_dir/cmake/TestListInputs.cmake]==])
add_executable(cases IMPORTED)
set_target_properties(cases PROPERTIES IMPORTED_LOCATION \${CMAKE_CURRENT_SOURCE_DIR}/cases.sh)
qz_test_list_inputs(cases \${CMAKE_CURRENT_SOURCE_DIR}/cases/*.case)
gtest_discover_tests(cases DISCOVERY_MODE PRE_TEST)
EOF
  # Lists one test per file of cases/ as a googletest binary lists its tests;
  # a test passes when its file says "pass".
  cat >"$project/cases.sh" <<'EOF'
#!/bin/sh
cases=$(dirname "$0")/cases
case $1 in
  --gtest_list_tests)
    echo "Cases."
    for file in "$cases"/*.case; do [ -e "$file" ] && echo "  $(basename "$file" .case)"; done
    ;;
  --gtest_filter=Cases.*) [ "$(cat "$cases/${1#--gtest_filter=Cases.}.case")" = pass ] ;;
  *) exit 2 ;;
esac
EOF
  chmod +x "$project/cases.sh"
  echo pass >"$project/cases/first.case"
  cmake -S "$project" -B "$project/build" >"$scratch/configure" 2>&1 || { cat "$scratch/configure" >&2; fail "configure"; }
  run_cases() {  # <expected status> <expected test count>
    local status=0
    ctest --test-dir "$project/build" --no-tests=error >"$scratch/out" 2>&1 || status=$?
    if [ $(( status != 0 )) -ne "$1" ] || ! grep -q "out of $2\$" "$scratch/out"; then
      cat "$scratch/out" >&2
      fail "ctest should have $([ "$1" = 1 ] && echo failed || echo passed) with $2 tests"
    fi
  }
  run_cases 0 1
  echo "ok: one case listed and passing"
  echo fail >"$project/cases/second.case"
  run_cases 1 2
  echo "ok: a failing case added after the last run is run, and fails the run"
  rm "$project/cases/second.case"
  run_cases 0 1
  echo "ok: a case removed is no longer run"
}

case ${1:-} in
  list-inputs) list_inputs ;;
  empty-filter)
    binary=${2:?a test binary}
    must_fail "selects none of the" "$source_dir/tools/run32" "$binary" --gtest_filter='NoSuchSuite.*'
    # More shards than tests: the last shard holds none.
    GTEST_TOTAL_SHARDS=100000 GTEST_SHARD_INDEX=99999 \
      must_fail "selects none of the" "$source_dir/tools/run32" "$binary" --gtest_filter='NoSuchSuite.*'
    GTEST_TOTAL_SHARDS=100000 GTEST_SHARD_INDEX=99999 \
      must_pass "a shard holding none of the tests passes" "$source_dir/tools/run32" "$binary"
    # One test selected, on shard 0 of 2: shard 1 holds none of it.
    GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 \
      must_pass "a shard holding none of the selected tests passes" \
      "$source_dir/tools/run32" "$binary" --gtest_filter='SQLScriptNames.*:NoSuchSuite.*-NoSuchSuite.None'
    GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=1 \
      must_fail "selects none of the" "$source_dir/tools/run32" "$binary" --gtest_filter='SQLScriptNames.*-SQLScriptNames.Dist*'
    ;;
  fuzzers-without-targets)
    shift
    must_fail "there is no build folder" "$source_dir/tools/run-fuzzers.sh" "$scratch/missing"
    mkdir "$scratch/empty"
    must_fail "no fuzz targets in" "$source_dir/tools/run-fuzzers.sh" "$scratch/empty"
    for folder in "$@"; do
      must_fail "no fuzz targets in" "$source_dir/tools/run-fuzzers.sh" "$folder"
    done
    ;;
  *)
    echo "usage: $0 list-inputs | empty-filter BINARY | fuzzers-without-targets [FOLDER...]" >&2
    exit 2
    ;;
esac
