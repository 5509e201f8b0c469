#!/usr/bin/env bash
# Checks that every test the docs name is a test of a built test binary, by
# the name ctest and --gtest_filter know.
#   doc-test-names.sh <source dir> [--known TEST]... <test binary>...
# --known names a test that ctest runs but no binary lists (a script's).
# The docs are README.md and docs/*.md. What counts as a test name there
# (docs/testing.md, "Naming tests in the docs"): a code span that is
#   - Suite.Name or Suite.*, both parts starting with a capital letter, the
#     suite perhaps with a prefix and the name with a parameter
#     (Scripts/SQLScript.GivesWhatItExpects/NAME): a test, or a whole suite;
#   - one word ending in Test (DemoWindowDeathTest): a suite.
# A part written in capitals only (NAME) stands for any name. Each must match
# at least one test that a binary lists (--gtest_list_tests).
set -euo pipefail
source_dir=${1:?usage: doc-test-names.sh SOURCE_DIR [--known TEST]... TEST_BINARY...}
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/tests"
while [ "${1:-}" = --known ]; do
  echo "${2:?--known needs a test name}" >>"$work/tests"
  shift 2
done
[ $# -gt 0 ] || { echo "doc-test-names: no test binaries given" >&2; exit 2; }

# Every binary's tests as Suite.Name, listed side by side: each one starts
# slowly under the emulator.
index=0
pids=()
for binary in "$@"; do
  index=$((index + 1))
  "$source_dir/tools/run32" "$binary" --gtest_list_tests >"$work/list$index" 2>"$work/error$index" &
  pids+=($!)
done
index=0
for binary in "$@"; do
  index=$((index + 1))
  if ! wait "${pids[$((index - 1))]}"; then
    echo "doc-test-names: $binary could not list its tests (build every test binary first):" >&2
    cat "$work/error$index" >&2
    exit 1
  fi
  # Suite lines end in a dot; test lines are indented; a parameter's value
  # follows a '#'.
  awk '/^[^ ]/ { suite = $1; next } /^  / { print suite $1 }' "$work/list$index" >>"$work/tests"
done
sort -u -o "$work/tests" "$work/tests"
echo "doc-test-names: $(wc -l <"$work/tests") tests in $# binaries"

# The code spans of each doc, one per line, after the doc's name.
cd "$source_dir"
for doc in README.md docs/*.md; do
  awk -v doc="$doc" 'BEGIN { RS = "`" } NR % 2 == 0 && $0 !~ /\n/ { print doc "\t" $0 }' "$doc"
done >"$work/spans"

checked=0
unknown=0
while IFS=$'\t' read -r doc span; do
  if [[ $span =~ ^([A-Za-z0-9_]+/)?[A-Z][A-Za-z0-9_]*\.([A-Z][A-Za-z0-9_]*|\*)(/[A-Za-z0-9_*]+)?$ ]]; then
    pattern=$span
  elif [[ $span =~ ^[A-Z][A-Za-z0-9_]*Test$ ]]; then
    pattern="$span.*"
  else
    continue
  fi
  # A part in capitals only is a placeholder; a listed name must match the
  # whole pattern, as --gtest_filter matches it.
  glob=$(sed -E 's#(^|[./])[A-Z][A-Z0-9_]*([./]|$)#\1*\2#g; s#(^|[./])[A-Z][A-Z0-9_]*([./]|$)#\1*\2#g' <<<"$pattern")
  checked=$((checked + 1))
  found=0
  while IFS= read -r test; do
    # shellcheck disable=SC2053
    if [[ $test == $glob ]]; then found=1; break; fi
  done <"$work/tests"
  if [ $found = 0 ]; then
    echo "$doc: \`$span\` is no test of the test binaries (name a test Suite.Name or a suite Suite.*, as ctest and --gtest_filter know them)"
    unknown=$((unknown + 1))
  fi
done <"$work/spans"
echo "doc-test-names: $checked test names in the docs, $unknown unknown"
[ "$unknown" -eq 0 ]
