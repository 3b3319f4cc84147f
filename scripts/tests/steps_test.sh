#!/usr/bin/env bash
# Checks run_step (scripts/processes.sh), which runs each step of test.sh, on
# a fake script of two steps. The first step starts a process of its own
# that it ends on a signal, and one in a process group of its own that
# ignores every signal and that it leaves behind. An interrupt, termination
# or hangup, sent to the script alone or to its process group, reaches the
# step once; the script ends with the signal's status and a last line naming
# the step, once what the step left is ended, and runs no further step. A
# step that fails, or leaves a process running, ends the script with a line;
# a step that ends what it started lets the next one run.
#
#   scripts/tests/steps_test.sh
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
echo "script: every step passed"
EOF

# The step: MODE wait (until a signal), fail, leave (passes, leaving the
# stray) or pass (ends the stray first). Its session's number is its own.
cat >"$dir/step" <<EOF
echo \$\$ >"$dir/step.session"
set -m
(trap '' INT TERM HUP && exec sleep 600) &
stray=\$!
set +m
sleep 600 &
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

# Here a failure is told and the cases go on.
failed=0
fail() {
  echo "steps_test: FAILED: $1"
  sed 's/^/  | /' "$dir/out"
  failed=1
}
ready() { [ -e "$dir/step.ready" ]; }

# case_of MODE SIGNAL TO STATUS LAST: runs the script with the step's mode;
# with a signal, sends it once the step is ready, to the script alone or to
# its group (TO); then wants the status, the last line, and the rest.
case_of() {
  local mode=$1 signal=$2 to=$3 want=$4 last=$5 script status session
  rm -f "$dir/got" "$dir/step.ready" "$dir/step.session"
  in_own_session script bash "$dir/script" "$mode" >"$dir/out" 2>&1
  sessions+=("$script")
  if [ "$signal" != - ]; then
    waited_for ready || { fail "$mode: the step never got ready" && return; }
    if [ "$to" = alone ]; then kill -s "$signal" "$script"; else kill -s "$signal" -- "-$script"; fi
  fi
  waited_for ended "$script" || { fail "$mode $signal to $to: the script does not end" && return; }
  wait "$script"
  status=$?
  session=$(cat "$dir/step.session")
  sessions+=("$session")
  ((status == want)) || fail "$mode $signal to $to: status $status, not $want"
  [ "$(tail -n 1 "$dir/out")" = "$last" ] || fail "$mode $signal to $to: the last line is not \"$last\""
  if procs_in -s "$script" || procs_in -s "$session"; then fail "$mode $signal to $to: processes are left"; fi
  if [ "$signal" != - ]; then
    [ "$(cat "$dir/got" 2>/dev/null)" = "$signal" ] || fail "$mode $signal to $to: the step did not get the signal once"
    ! grep -q "the next step ran" "$dir/out" || fail "$mode $signal to $to: the next step ran"
  fi
  if [ "$mode" != pass ]; then
    grep -qE '^    left running, now ended: [0-9]+ sleep 600$' "$dir/out" ||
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

((failed == 0)) || exit 1
echo "steps_test: passed"
