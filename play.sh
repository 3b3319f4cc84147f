#!/usr/bin/env bash
# Sets everything up and starts the game.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$vxe_root"

vxe_install_missing
vxe_configure build/release "${VXE_RELEASE_OPTIONS[@]}"
# The game and its files; ./test.sh adds the benchmarks to the same tree.
cmake --build build/release -j "$(vxe_jobs)" --target veltmoor

if [ ! -x build/release/client/veltmoor ]; then
  echo "The game client build/release/client/veltmoor is missing: see the build output above."
  exit 1
fi
# The game reads its files from the folder it starts in.
cd build/release/assets || {
  echo "The game's files build/release/assets are missing: see the build output above."
  exit 1
}
exec "$vxe_root/build/release/client/veltmoor"
