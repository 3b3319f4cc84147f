# shellcheck shell=bash
# Shared by the tests of the test scripts (run_whole_test.sh,
# run_ctest_test.sh, run_corpora_test.sh, steps_test.sh): fake test programs
# (shell scripts printing as GoogleTest does) in fake build folders, each
# script under test run in a session of its own, and checks on its output.
# Sourced, not run, after setting test_name. Sets scripts, root and dir
# (this test's temporary folder).
#
# An interrupt, termination or hangup ends the test at once, with a line,
# even while it waits for a run; from as early as processes.sh is there, so
# that a signal during the set-up is acted on once it is done. On the way
# out, the script under test that still runs is passed the signal, as
# test.sh passes it to a step, and has what its own stop takes (stop_bound)
# to end what it started; then what still runs of every session the test
# knows is ended, and nothing else: the sessions of the scripts it ran, and
# those its fakes made (fake_known).
set -uo pipefail
# shellcheck disable=SC2154  # test_name is set by the test that sources this
: "${test_name:?set by the test that sources this}"
# No command before the signals are taken: one takes a while on a busy
# machine, when an interrupt would end the test with no line.
source "${BASH_SOURCE[0]%/*}/../processes.sh" || exit 1
catch_signals end "$test_name" "ending its runs"
dir=
sessions=()

# How long the script under test that still runs has, on the way out, to
# end what it started once passed the signal, before its session is
# killed: what its own stop takes (a case that only notes the request is
# killed 5 s after it), so that an interrupted test ends within seconds.
stop_bound=6

# fakes_exit: the way out (above); quiet, since the shell would report each
# run it had to kill.
fakes_exit() {
  local session live=() stop_patience=$stop_bound
  [ -z "$dir" ] || rm -f "$dir/running"
  if ((${#signals_caught[@]} > 0)); then
    for session in "${sessions[@]}"; do
      job_gone "$session" || live+=("$session")
    done
    ((${#live[@]} == 0)) || jobs_stop "${signals_caught[0]}" "${live[@]}"
  fi
  [ -z "$dir" ] || [ ! -f "$dir/sessions" ] || mapfile -t -O "${#sessions[@]}" sessions <"$dir/sessions"
  procs_end -s 0 "${sessions[@]}" || :
  wait
  [ -z "$dir" ] || rm -rf "$dir"
} 2>/dev/null
exit_trap fakes_exit

source "${BASH_SOURCE[0]%/*}/../common.sh" || exit 1
# shellcheck disable=SC2034  # read by the tests that source this
scripts=$vxe_root/scripts root=$vxe_root
vxe_temp_folder dir "$test_name"
# While this file is there the test is not on its way out (fake_known).
: >"$dir/running"
# A signal during the set-up ends the test now.
signal_point

# fake_known: the first lines of a fake that leads a session of its own (a
# step that a script under test starts): before it starts anything, it
# adds its session to those the way out ends; once the test is on its way
# out, it ends at once instead. (Whichever of the two comes first, the
# session is ended or empty.)
fake_known() {
  echo "echo \$\$ >>\"$dir/sessions\""
  echo "[ -e \"$dir/running\" ] || exit 1"
}

# Every wait for something to happen gives up after this many seconds: ten
# times what the slowest (a run ending after its programs were killed, 2 s,
# or 5 s after the request) needs on a busy machine.
patience=60

# fail TEXT: the test fails, saying why, unless a signal came: that may have
# ended a command of the check, and ends the test by it. The test ends
# there, or, where it set fails_go_on, goes on with its next case.
# shellcheck disable=SC2034  # read by the tests that go on
failed=0
fail() {
  signal_point
  echo "$test_name: FAILED: $1"
  sed 's/^/  | /' "$dir/out"
  # shellcheck disable=SC2034  # read by the tests that go on
  failed=1
  [ -n "${fails_go_on:-}" ] || exit 1
}

# expect TEXT...: each text is a whole line of the last run's output.
expect() {
  local line
  for line; do grep -qxF -- "$line" "$dir/out" || fail "no line \"$line\""; done
}

# absent TEXT...: no line of the last run's output holds the text.
absent() {
  local text
  for text; do ! grep -qF -- "$text" "$dir/out" || fail "a line holds \"$text\""; done
}

# no_process_left: nothing of the last run's session still runs.
no_process_left() {
  procs_in -s "${sessions[-1]}" && fail "processes of the case are left"
  return 0
}

# build CASE PROGRAM[:CASE...]...: a build folder for the case whose test
# list runs these fake programs, as ctest lists GoogleTest cases: each named
# case (by default one, Fake.Case, listed as PROGRAM.Case) through the
# program's --gtest_filter.
build() {
  local entry program cases name
  mkdir -p "$dir/$1"
  for entry in "${@:2}"; do
    IFS=: read -ra cases <<<"$entry"
    program=${cases[0]}
    cp "$dir/$program" "$dir/$1/"
    ((${#cases[@]} > 1)) || cases+=(Fake.Case)
    for name in "${cases[@]:1}"; do
      [ "$name" != Fake.Case ] || name=$program.Case
      echo "add_test($name \"$dir/$1/$program\" \"--gtest_filter=${name/#$program./Fake.}\")"
      echo "set_tests_properties($name PROPERTIES WORKING_DIRECTORY \"$dir/$1\")"
    done
  done >"$dir/$1/CTestTestfile.cmake"
}

# fake NAME: the fake program NAME, its script from standard input. Each
# begins as GoogleTest does, with its seed, and has the test's patience, the
# longest it need wait for anything.
fake() {
  # shellcheck disable=SC2016  # the fake program's own argument
  { echo '#!/usr/bin/env bash' && echo "patience=$patience" &&
    echo 'echo "Note: Randomizing tests'"'"' orders with a seed of ${2#*=} ."' && cat; } >"$dir/$1"
  chmod +x "$dir/$1"
}

# run_script SCRIPT FOLDER [ARG...]: runs the script on the case's build
# folder in a session of its own, its output in $dir/out with every count
# of seconds as N; sets status. A script that does not end within the
# patience fails the test.
run_script() {
  local session ended
  job_start session session bash "$1" "$dir/$2" "${@:3}" >"$dir/out" 2>&1
  sessions+=("$session")
  status=0
  job_wait -t "$patience" ended "$session" || status=$?
  [ -n "$ended" ] || fail "the script did not end within $patience s"
  sed -Ei 's/(after|in) [0-9]+ s\b/\1 N s/' "$dir/out"
}

# interrupted READY TO SCRIPT FOLDER [ARG...]: runs the script as run_script
# does and, once the command READY succeeds, interrupts it (INT) alone or
# through its process group (TO: alone or group); sets status once it has
# ended, and wants nothing of its session left.
interrupted() {
  local ready=$1 to=$2 script ended
  job_start script session bash "$3" "$dir/$4" "${@:5}" >"$dir/out" 2>&1
  sessions+=("$script")
  wait_for "$patience" "$ready" || fail "the script never got ready ($ready)"
  if [ "$to" = alone ]; then kill -INT "$script"; else kill -INT -- "-$script"; fi
  # shellcheck disable=SC2034  # read by the tests that source this
  status=0
  job_wait -t "$patience" ended "$script" || status=$?
  [ -n "$ended" ] || fail "the script does not end on an interrupt"
  no_process_left
}
