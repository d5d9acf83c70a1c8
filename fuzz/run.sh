#!/usr/bin/env bash
# Runs every fuzz target of a build for a while from its seed corpus.
#   fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]
# New inputs go to BUILD_DIR/fuzz-corpus/<target>/ (the seeds in fuzz/corpus/ stay as they are);
# a crash leaves its input in BUILD_DIR/fuzz-artifacts/ and fails the run after every target ran.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
if ((${#targets[@]} == 0)); then
  for seeds in "$here"/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$build/fuzz-artifacts"
failed=()
for target in "${targets[@]}"; do
  scratch="$build/fuzz-corpus/$target"
  mkdir -p "$scratch"
  echo "== $target (${seconds}s)"
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" "$scratch" "$here/corpus/$target" \
    >"$build/fuzz-artifacts/$target.log" 2>&1
  rc=$?
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)|#[0-9]+ +DONE' \
    "$build/fuzz-artifacts/$target.log" | tail -n 4
  if ((rc != 0)); then
    echo "!! $target failed (exit $rc); see $build/fuzz-artifacts/$target.log"
    grep -m1 -E 'ERROR:|runtime error|deadly signal' "$build/fuzz-artifacts/$target.log"
    failed+=("$target")
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]}"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each without a finding"
