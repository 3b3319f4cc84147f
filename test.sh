#!/usr/bin/env bash
# Sets everything up and runs every test: the format check, the shell
# script check, the sanitized unit tests, the layer check, the fuzz
# harnesses over their seed corpora, a build of the benchmarks and the game
# on an X desktop. Every build treats a warning as an error. Builds and test
# runs use CMAKE_BUILD_PARALLEL_LEVEL jobs when it is set, otherwise every
# core.
#
# Each step runs in a session of its own (scripts/processes.sh). An
# interrupt, termination or hangup that reaches this script, through its
# process group or sent to it alone, is passed on to the step under way;
# once that step has ended what it started, the script ends with 130, 143
# or 129 and a last line naming the step. A step that fails, or leaves a
# process running, ends the run there with a last line naming it.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
source "$vxe_root/scripts/processes.sh"
cd "$vxe_root"
jobs=$(vxe_jobs)
# From here on a signal is recorded; until here it ends the script at once,
# before anything has started.
steps_take_signals

# shell_step [here] NAME TEXT: a step written as shell text, with common.sh's
# functions, ending at its first failure; with "here", in the foreground
# (run_step_here).
shell_step() {
  local run=run_step
  if [ "$1" = here ]; then
    run=run_step_here
    shift
  fi
  "$run" "$1" bash -c "set -euo pipefail; source scripts/common.sh; $2"
}

if [ "$(id -u)" = 0 ]; then
  shell_step "the install of what is missing" vxe_install_missing
else
  # sudo may ask for a password on the terminal, which a session of its own
  # has not: in the foreground.
  shell_step here "the install of what is missing" vxe_install_missing
fi

# Format: every tracked source as the repository's .clang-format has it.
shell_step "the format check" \
  "git ls-files -z '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' | xargs -0 clang-format --dry-run --Werror"

# The shell scripts, sources followed (.shellcheckrc): no finding.
# One run of ShellCheck over them all, so that its own status is the step's.
shell_step "the shell script check" "mapfile -td '' scripts < <(git ls-files -z '*.sh' .ci/run) && shellcheck -x \"\${scripts[@]}\""

# Test build: Debug, AddressSanitizer and UndefinedBehaviorSanitizer.
shell_step "the test build" "vxe_configure build/test -DCMAKE_BUILD_TYPE=Debug -DVXE_SANITIZE=ON \
  -DVXE_TESTS=ON -DVXE_WERROR=ON && cmake --build build/test -j $jobs"

# Layers: no library includes a header of, or uses a symbol of, a library
# above it.
run_step "the layer check" bash scripts/check_layers.sh build/test

export ASAN_OPTIONS=$VXE_ASAN_OPTIONS
export UBSAN_OPTIONS=$VXE_UBSAN_OPTIONS
# Every case alone; when cases fail the run ends here, its last lines
# saying why.
run_step "the unit tests (CTest)" bash scripts/run_ctest.sh build/test "$jobs"

# The test scripts' own tests, on fake programs and steps: what a failure
# shows, what an interrupt ends, what a script does without a temporary
# folder.
for script_test in scripts/tests/*_test.sh; do
  run_step "the script test $script_test" bash "$script_test"
done

# Each test program whole, once, in a shuffled order whose seed is printed:
# cases that pass alone but not after one another show here.
run_step "the whole runs" bash scripts/run_whole.sh build/test "$jobs"

# Fuzz harnesses (clang, libFuzzer) over their seed corpora.
if [ -f tests/fuzz/CMakeLists.txt ]; then
  shell_step "the fuzz build" "vxe_configure build/fuzz -DCMAKE_BUILD_TYPE=Debug -DVXE_TESTS=ON \
    -DVXE_FUZZ=ON -DVXE_WERROR=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ &&
    cmake --build build/fuzz -j $jobs --target fuzz_all"
  run_step "the fuzz corpora" bash tests/fuzz/run_corpora.sh build/fuzz
fi

# Release build: the benchmarks must keep compiling.
shell_step "the release build" \
  "vxe_configure build/release \"\${VXE_RELEASE_OPTIONS[@]}\" && cmake --build build/release -j $jobs"

# The game on a real X desktop (Xvfb, with and without a window manager);
# skipped with a line saying why where no X server can be started.
run_step "the desktop check" bash scripts/desktop_check.sh build/release

# The game started and ended again and again on a real X server: every
# ordinary ending exits 0 (skipped where no X server can be started).
run_step "the session cycles" bash scripts/session_cycles.sh build/release

steps_done "every step passed"
