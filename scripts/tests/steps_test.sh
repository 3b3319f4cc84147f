#!/usr/bin/env bash
# Checks run_step (scripts/processes.sh), which runs each step of test.sh, on
# fake scripts of steps. In the first the step starts a process of its own
# that it ends on a signal, and one in a process group of its own that
# ignores every signal and that it leaves behind. An interrupt, termination
# or hangup, sent to the script alone or to its process group, reaches the
# step once; the script ends with the signal's status and a last line naming
# the step, once what the step left is ended, and runs no further step. A
# step that fails, or leaves a process running, ends the script with a line;
# a step that ends what it started lets the next one run. The second script,
# of short steps, is sent a signal at random moments: around and between its
# steps it ends the same way.
#
#   scripts/tests/steps_test.sh
#
# STEPS_TEST_SEED repeats the random moments of a run (its last line gives
# the seed); STEPS_TEST_TRIALS sets how many there are (default 40).
test_name=steps_test
source "$(dirname "$0")/fakes.sh" || exit 1

cat >"$dir/script" <<EOF
#!/usr/bin/env bash
set -euo pipefail
step_script=script
step_grace=1
source "$scripts/processes.sh"
steps_take_signals
run_step "the fake step" bash "$dir/step" "\$1"
run_step "the next step" echo "the next step ran"
steps_done "every step passed"
EOF

# The step: MODE wait (until a signal, the test's patience at most), fail,
# leave (passes, leaving the stray) or pass (ends the stray first). Its
# session's number is its own.
{ fake_known && cat <<EOF; } >"$dir/step"
echo \$\$ >"$dir/step.session"
set -m
(trap '' INT TERM HUP && exec sleep $patience) &
stray=\$!
set +m
sleep $patience &
child=\$!
for signal in INT TERM HUP; do
  trap "echo \$signal >>'$dir/got'; kill \$child; exit 1" "\$signal"
done
: >"$dir/step.ready"
case \$1 in
  wait) wait \$child ;;
  fail) exit 3 ;;
  leave) exit 0 ;;
  pass) kill -KILL \$stray \$child; exit 0 ;;
esac
EOF

# Here a failure is told and the cases go on (but for a signal, as in
# fakes.sh).
fails_go_on=1
ready() { [ -e "$dir/step.ready" ]; }

# case_of MODE SIGNAL TO STATUS LAST: runs the script with the step's mode;
# with a signal, sends it once the step is ready, to the script alone or to
# its group (TO); then wants the status, the last line, and the rest.
case_of() {
  local mode=$1 signal=$2 to=$3 want=$4 last=$5 script status session ended
  rm -f "$dir/got" "$dir/step.ready" "$dir/step.session"
  job_start script session bash "$dir/script" "$mode" >"$dir/out" 2>&1
  sessions+=("$script")
  if [ "$signal" != - ]; then
    wait_for "$patience" ready || { fail "$mode: the step never got ready" && return; }
    if [ "$to" = alone ]; then kill -s "$signal" "$script"; else kill -s "$signal" -- "-$script"; fi
  fi
  status=0
  job_wait -t "$patience" ended "$script" || status=$?
  [ -n "$ended" ] || { fail "$mode $signal to $to: the script does not end" && return; }
  session=$(cat "$dir/step.session")
  ((status == want)) || fail "$mode $signal to $to: status $status, not $want"
  [ "$(tail -n 1 "$dir/out")" = "$last" ] || fail "$mode $signal to $to: the last line is not \"$last\""
  if procs_in -s "$script" || procs_in -s "$session"; then fail "$mode $signal to $to: processes are left"; fi
  if [ "$signal" != - ]; then
    [ "$(cat "$dir/got" 2>/dev/null)" = "$signal" ] || fail "$mode $signal to $to: the step did not get the signal once"
    ! grep -q "the next step ran" "$dir/out" || fail "$mode $signal to $to: the next step ran"
  fi
  if [ "$mode" != pass ]; then
    grep -qE "^    left running, now ended: [0-9]+ sleep $patience\$" "$dir/out" ||
      fail "$mode $signal to $to: what the step left is not listed"
  fi
}

case_of wait TERM alone 143 "script: the fake step interrupted by TERM"
case_of wait INT alone 130 "script: the fake step interrupted by INT"
case_of wait HUP alone 129 "script: the fake step interrupted by HUP"
case_of wait INT group 130 "script: the fake step interrupted by INT"
case_of wait TERM group 143 "script: the fake step interrupted by TERM"
case_of fail - - 3 "script: the fake step FAILED (status 3)"
case_of leave - - 1 "script: the fake step FAILED (it left processes running)"
case_of pass - - 0 "script: every step passed"
grep -qx "the next step ran" "$dir/out" || fail "pass: the next step did not run"

# A signal at a random moment: a script of six short steps, then one that
# ends only on a signal, is sent INT or TERM alone at a moment drawn from
# the first 0.4 s after it has taken signals: as a step begins, runs or
# ends, or between two. Each trial wants the signal's status, a last line
# naming the step it interrupted or the step it came before, nothing of the
# script or of its steps left, no step after, and the long step ended by
# the signal passed on, once, not killed at the end of the script's
# patience (30 s, which only a lost signal waits out).
cat >"$dir/trials" <<EOF
#!/usr/bin/env bash
set -euo pipefail
step_script=trials
step_grace=1
stop_patience=30
source "$scripts/processes.sh"
steps_take_signals
: >"$dir/trials.ready"
for step in 1 2 3 4 5 6; do
  run_step "short step \$step" bash "$dir/short"
done
run_step "the long step" bash "$dir/long"
run_step "the step after" echo "the step after ran"
steps_done "every step passed"
EOF
{ fake_known && cat <<EOF; } >"$dir/short"
echo \$\$ >>"$dir/trials.sessions"
sleep 0.0\$((RANDOM % 5 + 1))
EOF
{ fake_known && cat <<EOF; } >"$dir/long"
echo \$\$ >>"$dir/trials.sessions"
sleep $patience &
child=\$!
for signal in INT TERM; do
  trap "echo \$signal >>'$dir/trials.got'; kill \$child; exit 1" "\$signal"
done
wait \$child
EOF

seed=${STEPS_TEST_SEED:-$((SRANDOM % 32768))}
RANDOM=$seed
trials=${STEPS_TEST_TRIALS:-40}
trials_ready() { [ -e "$dir/trials.ready" ]; }
interrupted_at='^trials: ((short step [1-6]|the long step) interrupted by SIGNAL|interrupted by SIGNAL before (short step [2-6]|the long step))$'
for trial in $(seq "$trials"); do
  signal=INT want=130
  ((trial % 2)) || signal=TERM want=143
  moment=$(printf '0.%03d' $((RANDOM % 400)))
  what="trial $trial ($signal at $moment s, seed $seed)"
  rm -f "$dir/trials.ready" "$dir/trials.sessions" "$dir/trials.got"
  job_start script session bash "$dir/trials" >"$dir/out" 2>&1
  sessions+=("$script")
  wait_for "$patience" trials_ready || { fail "$what: the script never took signals" && continue; }
  sleep "$moment"
  kill -s "$signal" "$script"
  status=0
  job_wait -t "$patience" ended "$script" || status=$?
  [ -n "$ended" ] || { fail "$what: the script does not end" && continue; }
  ((status == want)) || fail "$what: status $status, not $want"
  last=$(tail -n 1 "$dir/out")
  [[ $last =~ ${interrupted_at//SIGNAL/$signal} ]] || fail "$what: the last line is \"$last\""
  ! grep -q "the step after ran" "$dir/out" || fail "$what: the step after ran"
  ! grep -q "now killed" "$dir/out" || fail "$what: the long step did not take the signal"
  [ "$(grep -c . "$dir/trials.got" 2>/dev/null)" != 2 ] || fail "$what: the long step got the signal twice"
  if procs_in -s "$script"; then fail "$what: processes of the script are left"; fi
  while read -r session; do
    if procs_in -s "$session"; then fail "$what: processes of a step are left"; fi
  done < <(cat "$dir/trials.sessions" 2>/dev/null)
done

signal_point
((failed == 0)) || exit 1
echo "steps_test: passed, $trials signals at random moments (seed $seed)"
