#!/usr/bin/env bash
# Checks scripts/run_whole.sh on fake test programs (shell scripts printing
# as GoogleTest does) in fake build folders: what a failure shows, what a
# passing program that leaves a process gets, and an interrupt that arrives
# while a finished program's leftovers are waited for. After each case no
# process of it is left; every process of it has this test's own folder in
# its command line.
#
#   scripts/tests/run_whole_test.sh
set -uo pipefail
run_whole=$(cd "$(dirname "$0")/.." && pwd)/run_whole.sh
dir=$(mktemp -d)
trap 'pkill -KILL -f "$dir"; rm -rf "$dir"' EXIT

# Every wait for something to happen gives up after this many seconds: ten
# times what the slowest (a run ending after its programs were killed, 2 s)
# needs on a busy machine.
patience=60

fail() {
  echo "run_whole_test: FAILED: $1"
  sed 's/^/  | /' "$dir/out"
  exit 1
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

no_process_left() {
  pgrep -af "$dir" && fail "processes of the case are left"
  return 0
}

# build CASE PROGRAM...: a build folder for the case whose test list runs
# these fake programs, as ctest lists GoogleTest cases.
build() {
  local program
  mkdir -p "$dir/$1"
  for program in "${@:2}"; do
    cp "$dir/$program" "$dir/$1/"
    echo "add_test($program.Case \"$dir/$1/$program\" \"--gtest_filter=Fake.Case\")"
    echo "set_tests_properties($program.Case PROPERTIES WORKING_DIRECTORY \"$dir/$1\")"
  done >"$dir/$1/CTestTestfile.cmake"
}

# waited_for COMMAND...: waits up to the patience for the command to succeed.
waited_for() {
  local until=$((SECONDS + patience))
  until "$@"; do
    ((SECONDS < until)) || return 1
    sleep 0.1
  done
}

# The fake programs. Each begins as GoogleTest does, with its seed.
fake() {
  # shellcheck disable=SC2016  # the fake program's own argument
  { echo '#!/usr/bin/env bash' && echo 'echo "Note: Randomizing tests'"'"' orders with a seed of ${2#*=} ."' && cat; } >"$dir/$1"
  chmod +x "$dir/$1"
}

# A death test whose child said much fails, then five cases.
fake fake_fail <<'EOF'
echo '[ RUN      ] Fake.Passes'
echo '[       OK ] Fake.Passes (0 ms)'
echo '[ RUN      ] Fake.Dies'
printf '%s\n' 'fake_test.cpp:30: Failure' 'Death test: Post()' '    Result: died but not with expected error.' \
  '  Expected: contains regular expression "OnOwnerThread"' 'Actual msg:'
for i in $(seq 1 20); do echo "[  DEATH   ] the child's line $i"; done
echo '[  FAILED  ] Fake.Dies (5 ms)'
for i in 1 2 3 4 5; do
  echo "[ RUN      ] Fake.Fails$i"
  echo "a line the case printed"
  printf '%s\n' "fake_test.cpp:1$i: Failure" 'Expected equality of these values:' '  count' \
    '    Which is: 1' '  2' "the message of case $i"
  echo "[  FAILED  ] Fake.Fails$i (3 ms)"
done
echo '[==========] 7 tests from 1 test suite ran. (9 ms total)'
echo '[  PASSED  ] 1 test.'
echo '[  FAILED  ] 6 tests, listed below:'
exit 1
EOF

# Stops in a case on a sanitizer's report.
fake fake_asan <<'EOF'
echo '[ RUN      ] Fake.Crashes'
echo '==77==ERROR: AddressSanitizer: heap-use-after-free on address 0x602'
echo 'READ of size 4 at 0x602 thread T0'
for i in $(seq 0 9); do echo "    #$i 0x4$i in frame$i fake_test.cpp:4$i"; done
echo ''
echo 'freed by thread T0 here:'
echo '    #0 0x5 in free'
echo 'SUMMARY: AddressSanitizer: heap-use-after-free fake_test.cpp:40 in frame0'
echo '==77==ABORTING'
exit 134
EOF

# Stops in a case with no report of why.
fake fake_stop <<'EOF'
echo '[ RUN      ] Fake.Stops'
for i in $(seq 1 30); do echo "progress $i"; done
exit 3
EOF

fake fake_pass <<'EOF'
echo '[ RUN      ] Fake.Passes'
echo '[       OK ] Fake.Passes (0 ms)'
echo '[==========] 1 test from 1 test suite ran. (0 ms total)'
echo '[  PASSED  ] 1 test.'
EOF

# Passes, and leaves a process running, under a name of its own by the time
# the program ends.
fake fake_leave <<'EOF'
(exec -a "$PWD/leftover" sleep 600) &
echo '[ RUN      ] Fake.Passes'
echo '[       OK ] Fake.Passes (0 ms)'
echo '[==========] 1 test from 1 test suite ran. (0 ms total)'
echo '[  PASSED  ] 1 test.'
until pgrep -f "$PWD/leftover" >/dev/null; do sleep 0.1; done
EOF

# Runs until it is killed: a termination request alone does not end it, but
# does end the process it waits for.
fake fake_slow <<'EOF'
trap '' TERM
echo '[ RUN      ] Fake.Slow'
(trap - TERM && exec -a "$PWD/slow" sleep 600)
EOF

# run CASE [JOBS]: runs the script on the case's build folder, its output in
# $dir/out with every count of seconds as N; sets status.
run() {
  bash "$run_whole" "$dir/$1" "${@:2}" >"$dir/out" 2>&1
  status=$?
  sed -Ei 's/(after|in) [0-9]+ s\b/\1 N s/' "$dir/out"
}

# again CASE PROGRAM: how the report says to run the program's order again.
again() {
  echo "in $dir/$1: $dir/$1/$2 --gtest_shuffle --gtest_random_seed=$(sed -n 's/.*seed of \([0-9]*\) .*/\1/p' "$dir/$1/run_whole/$2.log")"
}

# What a failure shows: the failures as printed, bounded, and where the
# whole output is.
build failures fake_fail fake_asan fake_stop fake_pass
run failures 4
((status == 1)) || fail "status $status, not 1"
no_process_left
expect "fake_fail: FAILED (status 1, after N s; again, $(again failures fake_fail))" \
  '    fake_test.cpp:30: Failure' '    Death test: Post()' "    [  DEATH   ] the child's line 7" \
  '    [... 13 more lines of that failure]' '    [  FAILED  ] Fake.Dies (5 ms)' \
  '    fake_test.cpp:11: Failure' '    Expected equality of these values:' '        Which is: 1' \
  '    the message of case 1' '    [  FAILED  ] Fake.Fails1 (3 ms)' \
  '    [... 9 more lines]' "    the whole output: $dir/failures/run_whole/fake_fail.log"
absent "a line the case printed" "the child's line 8" "case 5" "listed below"
grep -qxF "the message of case 5" "$dir/failures/run_whole/fake_fail.log" || fail "the whole output is not kept"
expect "fake_asan: FAILED (status 134, after N s; again, $(again failures fake_asan))" \
  '    ==77==ERROR: AddressSanitizer: heap-use-after-free on address 0x602' \
  '    READ of size 4 at 0x602 thread T0' '        #5 0x45 in frame5 fake_test.cpp:45' \
  '    SUMMARY: AddressSanitizer: heap-use-after-free fake_test.cpp:40 in frame0' '    [stopped in Fake.Crashes]'
absent '#6 0x46' 'in free' 'ABORTING'
expect "fake_stop: FAILED (status 3, after N s; again, $(again failures fake_stop))" \
  '    [stopped in Fake.Stops]' '    progress 21' '    progress 30'
absent 'progress 20'
expect 'fake_pass: passed, 1 test in N s' 'run_whole: 3 of 4 test programs FAILED run whole'

# A passing program that leaves a process fails; the process, which would
# not end by itself, is ended.
build leaves fake_leave
RUN_WHOLE_GRACE=1 run leaves
((status == 1)) || fail "status $status, not 1"
no_process_left
grep -qE "^    left running, now ended: [0-9]+ $dir/leaves/leftover 600\$" "$dir/out" || fail "the leftover is not listed"
expect "fake_leave: FAILED (it left processes running, after N s; again, $(again leaves fake_leave))" \
  "    the whole output: $dir/leaves/run_whole/fake_leave.log"
absent 'Fake.Passes'

# An interrupt while the leftovers of a finished program are waited for (the
# wait outlasts the test), and a program runs that ignores a termination
# request: the interrupt is told, everything ends, and the script ends by it.
# The script gets interrupts even where this test was started ignoring them.
build interrupt fake_leave fake_slow
set -m
RUN_WHOLE_GRACE=600 env --default-signal=INT bash "$run_whole" "$dir/interrupt" 2 >"$dir/out" 2>&1 &
script=$!
set +m
in_wait() { pgrep -f "$dir/interrupt/slow" >/dev/null && grep -q '^fake_leave: Randomizing' "$dir/out"; }
waited_for in_wait || fail "the script does not wait for fake_leave's leftover"
kill -INT -- "-$script"
ended() { ! kill -0 "$script" 2>/dev/null; }
waited_for ended || fail "the script does not end on an interrupt"
wait "$script"
status=$?
((status == 130)) || fail "status $status, not that of an interrupt"
no_process_left
expect 'run_whole: INT, ending the programs still running'

echo "run_whole_test: passed"
