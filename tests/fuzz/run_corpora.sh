#!/usr/bin/env bash
# Runs every libFuzzer harness of a fuzz build over its seed corpus and fails
# on the first crash, leak or sanitizer report.
#
#   tests/fuzz/run_corpora.sh BUILD_DIR
#
# Harnesses are the executables BUILD_DIR/tests/fuzz/fuzz_*; the seeds of
# fuzz_NAME are the files in tests/fuzz/corpus/fuzz_NAME/. With FUZZ_SECONDS
# set, each harness then also fuzzes for that many seconds from its seeds
# (new inputs go to a scratch folder, crashes to tests/fuzz/findings/).
#
# A harness's whole output goes to BUILD_DIR/NAME.log (NAME.fuzz.log while
# fuzzing), and the input a harness fails on over its seeds to
# BUILD_DIR/run_corpora/, emptied at each run. A failure shows why in a few
# lines (scripts/why_failed.awk: the sanitizer's error, the first frames of
# the project's own code, its summary), then the input it failed on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd) || exit 1
source "$here/../../scripts/common.sh"
build=${1:?usage: run_corpora.sh BUILD_DIR}
bin_dir="$build/tests/fuzz"
findings="$here/findings"

shopt -s nullglob
harnesses=("$bin_dir"/fuzz_*)
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "run_corpora: no harness in $bin_dir" >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-$VXE_ASAN_OPTIONS}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-$VXE_UBSAN_OPTIONS}

# New inputs while fuzzing go to a scratch folder, gone when the script ends.
scratch=
if [ -n "${FUZZ_SECONDS:-}" ]; then
  vxe_temp_folder scratch run_corpora
  trap 'rm -rf "$scratch"' EXIT
fi

# why_failed LOG STATUS: the lines of a failed run's log (its status STATUS)
# that say why, then the input it failed on, as libFuzzer wrote it.
why_failed() {
  local input
  vxe_why_failed "$1" "$2" 40 >&2
  input=$(sed -n 's/.*; Test unit written to //p' "$1" | tail -n 1)
  [ -z "$input" ] || echo "    the input it failed on: $input" >&2
}

# libFuzzer writes the input a harness fails on to the current folder unless
# told where: the seeds' go to the build folder, not into the checkout, and
# so do the scratch files a harness that crashes leaves.
artifacts="$build/run_corpora"
rm -rf "$artifacts"
mkdir -p "$artifacts"

failed=0
ran=0
for exe in "${harnesses[@]}"; do
  [[ -x $exe && -f $exe ]] || continue
  name=$(basename "$exe")
  corpus="$here/corpus/$name"
  seeds=("$corpus"/*)
  if [ ${#seeds[@]} -eq 0 ]; then
    echo "run_corpora: $name has no seeds in $corpus" >&2
    failed=1
    continue
  fi
  echo "== $name: ${#seeds[@]} seeds"
  status=0
  TMPDIR=$artifacts "$exe" -runs=0 -artifact_prefix="$artifacts/$name-" "$corpus" >"$build/$name.log" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    echo "run_corpora: $name FAILED over its seeds (log: $build/$name.log)" >&2
    why_failed "$build/$name.log" $status
    failed=1
    continue
  fi
  if [ -n "${FUZZ_SECONDS:-}" ]; then
    mkdir -p "$findings" "$scratch/$name"
    TMPDIR=$artifacts "$exe" -max_total_time="$FUZZ_SECONDS" -artifact_prefix="$findings/$name-" \
      "$scratch/$name" "$corpus" >"$build/$name.fuzz.log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
      echo "run_corpora: $name FAILED while fuzzing (log: $build/$name.fuzz.log)" >&2
      why_failed "$build/$name.fuzz.log" $status
      failed=1
    fi
  fi
  ran=$((ran + 1))
done

if [ $failed -ne 0 ]; then
  echo "run_corpora: a harness failed" >&2
  exit 1
fi
echo "run_corpora: $ran harnesses ran clean"
