# shellcheck shell=bash
# Shared by play.sh, test.sh and the test scripts: installs what is missing,
# configures the build trees and says how tests run. Sourced, not run.

# Debian packages the build, the tests and the game need.
VXE_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  bison
  libsdl2-dev libsdl2-ttf-dev fonts-liberation
  libpng-dev
  xvfb openbox xdotool x11-apps x11-utils imagemagick libgl1-mesa-dri iproute2
  procps shellcheck
)

vxe_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd) || {
  echo "cannot enter the project's folder from ${BASH_SOURCE[0]}" >&2
  exit 1
}

# The sanitizers' options for every test run: leaks are reported, and the
# first error, an abort() or a failed assert ends the program with its stack.
# shellcheck disable=SC2034  # read by the scripts that source this
VXE_ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:handle_abort=1
# shellcheck disable=SC2034  # read by the scripts that source this
VXE_UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

vxe_install_missing() {
  local missing=()
  local p
  for p in "${VXE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  # Each command's failure ends it: its callers may run it where set -e
  # does not hold (cmd || ...).
  $sudo apt-get update -q || return
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Parallel jobs for builds and test runs: CMAKE_BUILD_PARALLEL_LEVEL when
# set, otherwise every core.
vxe_jobs() { echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"; }

# The release tree's options, the same for playing and testing, so that
# one build of the game serves both.
# shellcheck disable=SC2034  # read by the scripts that source this
VXE_RELEASE_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DVXE_TESTS=OFF -DVXE_BENCH=ON -DVXE_WERROR=ON)

# vxe_configure DIR [cmake args...]
vxe_configure() {
  local dir=$1; shift
  cmake -S "$vxe_root" -B "$vxe_root/$dir" -G Ninja "$@" >/dev/null
}

# vxe_why_failed LOG STATUS MOST [WHOLE]: the lines of a failed test
# program's output LOG (its exit status STATUS) that say why, at most MOST,
# each indented (scripts/why_failed.awk); with WHOLE, a last line saying
# that the whole output is there.
vxe_why_failed() {
  awk -v most="$3" -v file="${4:-}" -v status="$2" -v root="$vxe_root" -f "$vxe_root/scripts/why_failed.awk" "$1"
}

# vxe_temp_folder VARIABLE WHO: makes a temporary folder and sets VARIABLE
# to its path; where none can be made, a line from WHO says so and the
# script stops (status 1) before it has written or ended anything.
vxe_temp_folder() {
  local -n made=$1
  # mktemp's output is the folder, or why there is none.
  made=$(mktemp -d 2>&1) && [ -d "$made" ] && return 0
  echo "$2: cannot make a temporary folder (${made:-mktemp said nothing})" >&2
  exit 1
}
