#!/usr/bin/env bash
# Checks two stops of scripts/processes.sh on fake scripts.
#
# An EXIT trap's cleanup runs whole however the script was ending: a
# desktop script's way out (exit_trap, own_group_end, then its work folder
# removed), after an exit 0 or an exit 1, is sent an interrupt while it
# waits for what it started to end: one job that takes a while to end on
# the termination request, one that never ends on it. The script ends by
# the interrupt (130) with its line, its job ended and its folder gone.
#
# jobs_stop passes a signal on to each job as soon as that job can take it:
# a job that ignores the signal holds back none after it. The first job
# ignores INT and ends only once the second has had it; the second ends on
# it. Both end by themselves, before the stop's patience has passed, and
# nothing is killed.
#
#   scripts/tests/processes_test.sh
test_name=processes_test
source "$(dirname "$0")/fakes.sh" || exit 1

# The desktop script's way out: the job is MODE slow (ends 1 s after the
# request) or deaf (notes the request and runs on); the script then exits
# with STATUS.
{ fake_known && cat <<EOF; } >"$dir/cleanup"
source "$scripts/desktop_lib.sh" || exit 2
work=\$(mktemp -d "$dir/work.XXXXXX") || exit 2
echo "\$work" >"$dir/work"
exit_trap own_group_exit
catch_signals end cleanup "ending what it started"
case \$1 in
  slow) on_term='echo >>"$dir/termed"; sleep 1; exit 0' ;;
  deaf) on_term='echo >>"$dir/termed"' ;;
esac
spawn - "\$work/job.log" bash -c "trap '\$on_term' TERM; while :; do sleep 0.1; done"
: >"$dir/cleanup.ready"
exit "\$2"
EOF

# Here a failure is told and the cases go on.
fails_go_on=1
cleanup_begun() { [ -s "$dir/termed" ]; }

# cleanup_case MODE STATUS: the script's way out after exit STATUS, with a
# job of MODE, interrupted once it has asked the job to end.
cleanup_case() {
  local what="$1 job, exit $2" script ended status=0 work
  rm -f "$dir/termed" "$dir/work" "$dir/cleanup.ready"
  job_start script session bash "$dir/cleanup" "$1" "$2" >"$dir/out" 2>&1
  sessions+=("$script")
  wait_for "$patience" cleanup_begun || { fail "$what: the cleanup never began" && return; }
  kill -INT "$script"
  job_wait -t "$patience" ended "$script" || status=$?
  [ -n "$ended" ] || { fail "$what: the script does not end" && return; }
  ((status == 130)) || fail "$what: status $status, not 130"
  [ "$(tail -n 1 "$dir/out")" = "cleanup: INT, ending what it started" ] ||
    fail "$what: the last line is not the interrupt's"
  ! procs_in -s "$script" || fail "$what: processes are left: $procs_found"
  work=$(cat "$dir/work")
  [[ -n $work && ! -e $work ]] || fail "$what: the work folder $work is left"
}

for mode in slow deaf; do
  for status in 0 1; do
    cleanup_case "$mode" "$status"
  done
done

# The stop of two jobs: the first ignores INT and ends once the second has
# had it (its mark); the second ends on it.
cat >"$dir/stop" <<EOF
source "$scripts/processes.sh" || exit 2
catch_signals return
stop_patience=$((patience / 2))
job_start deaf session bash -c "trap '' INT; until [ -e '$dir/had' ]; do sleep 0.1; done"
job_start hearing session bash -c "trap 'echo >\"$dir/had\"; exit 0' INT; : >'$dir/hearing.ready'; while :; do sleep 0.1; done"
wait_for $patience test -e "$dir/hearing.ready" || exit 3
now_us start
jobs_stop INT "\$deaf" "\$hearing"
now_us end
echo "killed: \${jobs_killed:-none}"
((end - start < stop_patience * 1000000)) && echo "ended before the deadline"
EOF
rm -f "$dir/had"
run_script "$dir/stop" .
((status == 0)) || fail "jobs_stop: status $status"
expect "killed: none" "ended before the deadline"
[ -e "$dir/had" ] || fail "jobs_stop: the job after the deaf one never had the INT"

signal_point
((failed == 0)) || exit 1
echo "processes_test passed"
