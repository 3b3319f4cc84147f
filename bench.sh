#!/usr/bin/env bash
# Builds the release tree and runs every benchmark (extra arguments go to each).
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$vxe_root"
vxe_install_missing
vxe_configure build/release "${VXE_RELEASE_OPTIONS[@]}"
cmake --build build/release -j "$(vxe_jobs)"
for b in build/release/bench/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
