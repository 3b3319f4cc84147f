#!/usr/bin/env bash
# Sets everything up and runs every test: the format check, the sanitized
# unit tests, the layer check, the fuzz harnesses over their seed corpora,
# a build of the benchmarks and the game on an X desktop. Every build treats
# a warning as an error. Builds and test runs use CMAKE_BUILD_PARALLEL_LEVEL
# jobs when it is set, otherwise every core.
set -euo pipefail
# A termination or hangup, like a Ctrl-C, reaches the whole process group:
# the step under way ends what it started and this script ends after it, not
# before it has.
trap 'exit 143' TERM
trap 'exit 129' HUP
source "$(dirname "$0")/scripts/common.sh"
cd "$vxe_root"

vxe_install_missing

# Format: every tracked source as the repository's .clang-format has it.
git ls-files -z '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' | xargs -0 clang-format --dry-run --Werror

# Test build: Debug, AddressSanitizer and UndefinedBehaviorSanitizer.
vxe_configure build/test -DCMAKE_BUILD_TYPE=Debug -DVXE_SANITIZE=ON -DVXE_TESTS=ON -DVXE_WERROR=ON
cmake --build build/test -j "$(vxe_jobs)"

# Layers: no library includes a header of, or uses a symbol of, a library
# above it.
bash scripts/check_layers.sh build/test

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$(vxe_jobs)" --timeout 300

# The script below, on fake test programs: what a failure shows, and an interrupt.
bash scripts/tests/run_whole_test.sh

# Each test program whole, once, in a shuffled order whose seed is printed:
# cases that pass alone but not after one another show here.
bash scripts/run_whole.sh build/test "$(vxe_jobs)"

# Fuzz harnesses (clang, libFuzzer) over their seed corpora.
if [ -f tests/fuzz/CMakeLists.txt ]; then
  vxe_configure build/fuzz -DCMAKE_BUILD_TYPE=Debug -DVXE_TESTS=ON -DVXE_FUZZ=ON -DVXE_WERROR=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build/fuzz -j "$(vxe_jobs)" --target fuzz_all
  bash tests/fuzz/run_corpora.sh build/fuzz
fi

# Release build: the benchmarks must keep compiling.
vxe_configure build/release "${VXE_RELEASE_OPTIONS[@]}"
cmake --build build/release -j "$(vxe_jobs)"

# The game on a real X desktop (Xvfb, with and without a window manager);
# skipped with a line saying why where no X server can be started.
bash scripts/desktop_check.sh build/release

# The game started and ended again and again on a real X server: every
# ordinary ending exits 0 (skipped where no X server can be started).
bash scripts/session_cycles.sh build/release
