#!/usr/bin/env bash
# Starts the game on a real X server (Xvfb, with openbox when installed) again
# and again and ends each run the ways a player or the system ends it: log in
# solo and press Esc in the town, close the login dialog by a termination
# request, and end a game in the town by a termination request. Every run must
# end by itself with exit status 0 and no X error.
#
#   scripts/session_cycles.sh [BUILD_DIR] [CYCLES]
#
# BUILD_DIR holds client/veltmoor and assets/ (default build/release); CYCLES
# is the number of Esc endings (default 75; the two other endings run a tenth
# as often). Runs in a process group of its own and ends only what of that
# group still runs; an interrupt, termination or hangup ends it with 130,
# 143 or 129. Prints a skip line and exits 0 where no X server can be
# started.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd) || exit 1
build=${1:-build/release}
cycles=${2:-75}
[[ $build = /* ]] || build="$root/$build"
game="$build/client/veltmoor"
assets="$build/assets"
source "$root/scripts/common.sh" || exit 1
source "$root/scripts/desktop_lib.sh" || exit 1

skip() {
  echo "session cycles: skipped ($1)"
  exit 0
}
for tool in Xvfb xdotool xprop xwd convert xwininfo; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$game" ] || skip "no game at $game"
in_own_group || run_in_own_group bash "${BASH_SOURCE[0]}" "$build" "$cycles"

vxe_temp_folder work "session cycles"
exit_trap own_group_exit
catch_signals end "session cycles" "ending what it started"

wm=bare
command -v openbox >/dev/null && wm=openbox
desktop_up "$work" 1280x1024 "$wm" || skip "the X server did not start ($(tail -1 "$work/xvfb.log"))"

# One run ended one way: esc (solo login, Esc in the town), dialog (a
# termination request at the login dialog), town (a termination request in
# the town). Returns 0 when it ended by itself with status 0 and no X error
# that Xlib reported ("X Error of failed request"); a race with the window
# manager about the game's own window, traced and let through ("X error ...:
# ignored"), is none.
run_once() {
  local ending=$1 log="$work/game.log" dialog main g status
  spawn g "$log" env -C "$assets" "$game"
  if ! wait_for "$patience" window_shown "Veltmoor Sever Login"; then
    wait_job "$g" 10
    echo "  $ending: no login dialog (exit status $?)"
    return 1
  fi
  dialog=$(window_named "Veltmoor Sever Login")
  if [ "$ending" = dialog ]; then
    kill -TERM "$g" 2>/dev/null
  else
    key_to "$dialog" s o l o Return
    if ! wait_for "$patience" world_shown; then
      wait_job "$g" 10
      echo "  $ending: the town never appeared (exit status $?)"
      return 1
    fi
    main=$(window_named Veltmoor)
    if [ "$ending" = esc ]; then
      key_to "$main" Escape
    else
      kill -TERM "$g" 2>/dev/null
    fi
  fi
  wait_job "$g" "$patience"
  status=$?
  if [ "$status" != 0 ] || grep -q "^X Error" "$log"; then
    echo "  $ending: exit status $status"
    sed 's/^/    /' "$log" | grep -v "^    $" | tail -n 8
    return 1
  fi
  return 0
}

failed=0
total=0
for i in $(seq "$cycles"); do
  endings=(esc)
  if [ $((i % 10)) -eq 1 ]; then endings+=(dialog town); fi
  for ending in "${endings[@]}"; do
    total=$((total + 1))
    run_once "$ending" || failed=$((failed + 1))
  done
done
echo "session cycles: $((total - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
