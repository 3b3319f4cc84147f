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
# as often). Prints a skip line and exits 0 where no X server can be started.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/release}
cycles=${2:-75}
[[ $build = /* ]] || build="$root/$build"
game="$build/client/veltmoor"
assets="$build/assets"

skip() {
  echo "session cycles: skipped ($1)"
  exit 0
}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$game" ] || skip "no game at $game"

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || skip "the X server did not start"
export DISPLAY=":$(head -n1 "$work/display")"
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm_pid=$!
  sleep 0.5
fi

# Waits up to $2 seconds for a window named exactly $1; prints its id.
find_window() {
  local deadline=$((SECONDS + $2)) id
  while [ $SECONDS -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to $1 seconds for the game to end; sets $status (124: still running).
wait_game() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$game_pid" 2>/dev/null && [ $SECONDS -lt "$deadline" ]; do sleep 0.05; done
  if kill -0 "$game_pid" 2>/dev/null; then
    kill -KILL "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    status=124
  else
    wait "$game_pid"
    status=$?
  fi
  game_pid=""
}

key_to() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --delay 30 "${@:2}"
}

# One run ended one way: esc (solo login, Esc in the town), dialog (a
# termination request at the login dialog), town (a termination request in
# the town). Returns 0 when it ended by itself with status 0 and no X error.
run_once() {
  local ending=$1 log="$work/game.log" dialog main
  (cd "$assets" && exec "$game") >"$log" 2>&1 &
  game_pid=$!
  status=""
  if ! dialog=$(find_window "Veltmoor Sever Login" 30); then
    wait_game 1
    echo "  $ending: no login dialog (status $status)"
    return 1
  fi
  if [ "$ending" = dialog ]; then
    kill -TERM "$game_pid"
  else
    key_to "$dialog" s o l o Return
    if ! main=$(find_window "Veltmoor" 60); then
      wait_game 1
      echo "  $ending: the town never appeared (status $status)"
      return 1
    fi
    sleep 0.3
    if [ "$ending" = esc ]; then
      key_to "$main" Escape
    else
      kill -TERM "$game_pid"
    fi
  fi
  wait_game 20
  if [ "$status" != 0 ] || grep -q "X Error\|BadWindow" "$log"; then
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
