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

failed=0
ran=0
for exe in "${harnesses[@]}"; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  name=$(basename "$exe")
  corpus="$here/corpus/$name"
  seeds=("$corpus"/*)
  if [ ${#seeds[@]} -eq 0 ]; then
    echo "run_corpora: $name has no seeds in $corpus" >&2
    failed=1
    continue
  fi
  echo "== $name: ${#seeds[@]} seeds"
  if ! "$exe" -runs=0 "$corpus" >"$build/$name.log" 2>&1; then
    echo "run_corpora: $name FAILED over its seeds (log: $build/$name.log)" >&2
    tail -n 40 "$build/$name.log" >&2
    failed=1
    continue
  fi
  if [ -n "${FUZZ_SECONDS:-}" ]; then
    mkdir -p "$findings" "$scratch/$name"
    if ! "$exe" -max_total_time="$FUZZ_SECONDS" -artifact_prefix="$findings/$name-" \
        "$scratch/$name" "$corpus" >"$build/$name.fuzz.log" 2>&1; then
      echo "run_corpora: $name FAILED while fuzzing (log: $build/$name.fuzz.log)" >&2
      tail -n 40 "$build/$name.fuzz.log" >&2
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
