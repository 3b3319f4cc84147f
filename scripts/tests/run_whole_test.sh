#!/usr/bin/env bash
# Checks scripts/run_whole.sh on fake test programs (shell scripts printing
# as GoogleTest does) in fake build folders: what a failure shows, what a
# passing program that leaves a process gets, and an interrupt that arrives
# while a finished program's leftovers are waited for. Each run is started
# in a session of its own: after each case none of it is left, and on the
# way out this test ends what of its sessions still runs, and nothing else.
#
#   scripts/tests/run_whole_test.sh
test_name=run_whole_test
source "$(dirname "$0")/fakes.sh" || exit 1
run_whole=$scripts/run_whole.sh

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

# Fails an assert, which the address sanitizer reports with its stack: the
# C library's frames first, then the project's own, then GoogleTest's.
fake fake_abort <<'EOF'
echo '[ RUN      ] Fake.Asserts'
echo "test_fake: $FAKE_ROOT/engine/fake.cpp:12: void Check(int): Assertion \`x == 2' failed."
echo 'AddressSanitizer:DEADLYSIGNAL'
echo '==78==ERROR: AddressSanitizer: ABRT on unknown address 0x1a29 (pc 0x7f bp 0x7f sp 0x7f T0)'
for i in 0 1 2 3; do echo "    #$i 0x7f$i in libc_frame$i ../sysdeps/posix/raise.c:2$i"; done
for i in 4 5 6; do echo "    #$i 0x5$i in own_frame$i $FAKE_ROOT/engine/fake.cpp:$i"; done
echo "    #7 0x57 in testing::Test::Run() ($FAKE_ROOT/build/test/tests/test_fake+0x57)"
echo "    #8 0x58 in main $FAKE_ROOT/engine/fake.cpp:8"
echo ''
echo 'SUMMARY: AddressSanitizer: ABRT ../sysdeps/posix/raise.c:20 in libc_frame0'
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
(exec -a "$PWD/leftover" sleep "$patience") &
echo '[ RUN      ] Fake.Passes'
echo '[       OK ] Fake.Passes (0 ms)'
echo '[==========] 1 test from 1 test suite ran. (0 ms total)'
echo '[  PASSED  ] 1 test.'
until grep -q leftover "/proc/$!/cmdline"; do sleep 0.1; done
EOF

# Runs until it is killed (or the test's patience has passed): a termination
# request alone does not end it, but does end the process it waits for.
fake fake_slow <<'EOF'
trap '' TERM
echo '[ RUN      ] Fake.Slow'
(trap - TERM && : >"$PWD/slow.started" && exec -a "$PWD/slow" sleep "$patience")
EOF

# run CASE [JOBS]: runs the script on the case's build folder (fakes.sh).
run() { run_script "$run_whole" "$@"; }

# again CASE PROGRAM: how the report says to run the program's order again.
again() {
  echo "in $dir/$1: $dir/$1/$2 --gtest_shuffle --gtest_random_seed=$(sed -n 's/.*seed of \([0-9]*\) .*/\1/p' "$dir/$1/run_whole/$2.log")"
}

# What a failure shows: the failures as printed, bounded, and where the
# whole output is; in a build folder whose path holds a blank, whose last
# CTest run's log stays as it was.
failures="the failures"
build "$failures" fake_fail fake_asan fake_abort fake_stop fake_pass
mkdir -p "$dir/$failures/Testing/Temporary"
echo "the last CTest run" >"$dir/$failures/Testing/Temporary/LastTest.log"
FAKE_ROOT=$root run "$failures" 4
((status == 1)) || fail "status $status, not 1"
no_process_left
[ "$(cd "$dir/$failures/Testing/Temporary" && ls && cat LastTest.log)" = $'LastTest.log\nthe last CTest run' ] ||
  fail "the last CTest run's log is not as it was"
expect "fake_fail: FAILED (status 1, after N s; again, $(again "$failures" fake_fail))" \
  '    fake_test.cpp:30: Failure' '    Death test: Post()' "    [  DEATH   ] the child's line 7" \
  '    [... 13 more lines of that failure]' '    [  FAILED  ] Fake.Dies (5 ms)' \
  '    fake_test.cpp:11: Failure' '    Expected equality of these values:' '        Which is: 1' \
  '    the message of case 1' '    [  FAILED  ] Fake.Fails1 (3 ms)' \
  '    [... 9 more lines]' "    the whole output: $dir/$failures/run_whole/fake_fail.log"
absent "a line the case printed" "the child's line 8" "case 5" "listed below"
grep -qxF "the message of case 5" "$dir/$failures/run_whole/fake_fail.log" || fail "the whole output is not kept"
expect "fake_asan: FAILED (status 134, after N s; again, $(again "$failures" fake_asan))" \
  '    ==77==ERROR: AddressSanitizer: heap-use-after-free on address 0x602' \
  '    READ of size 4 at 0x602 thread T0' '        #5 0x45 in frame5 fake_test.cpp:45' \
  '    SUMMARY: AddressSanitizer: heap-use-after-free fake_test.cpp:40 in frame0' '    [stopped in Fake.Crashes]'
absent '#6 0x46' 'in free' 'ABORTING'
expect "fake_abort: FAILED (status 134, after N s; again, $(again "$failures" fake_abort))" \
  "    test_fake: $root/engine/fake.cpp:12: void Check(int): Assertion \`x == 2' failed." \
  '    ==78==ERROR: AddressSanitizer: ABRT on unknown address 0x1a29 (pc 0x7f bp 0x7f sp 0x7f T0)' \
  "    [4 frames of the system's libraries before these]" \
  "        #4 0x54 in own_frame4 $root/engine/fake.cpp:4" "        #6 0x56 in own_frame6 $root/engine/fake.cpp:6" \
  '    SUMMARY: AddressSanitizer: ABRT ../sysdeps/posix/raise.c:20 in libc_frame0' '    [stopped in Fake.Asserts]'
absent 'libc_frame3 ' 'testing::Test::Run' '#8 0x58' 'DEADLYSIGNAL'
expect "fake_stop: FAILED (status 3, after N s; again, $(again "$failures" fake_stop))" \
  '    [stopped in Fake.Stops]' '    progress 21' '    progress 30'
absent 'progress 20'
expect 'fake_pass: passed, 1 test in N s' 'run_whole: 4 of 5 test programs FAILED run whole'

# A passing program that leaves a process fails; the process, which would
# not end by itself, is ended.
build leaves fake_leave
RUN_WHOLE_GRACE=1 run leaves
((status == 1)) || fail "status $status, not 1"
no_process_left
grep -qE "^    left running, now ended: [0-9]+ $dir/leaves/leftover $patience\$" "$dir/out" || fail "the leftover is not listed"
expect "fake_leave: FAILED (it left processes running, after N s; again, $(again leaves fake_leave))" \
  "    the whole output: $dir/leaves/run_whole/fake_leave.log"
absent 'Fake.Passes'

# An interrupt while the leftovers of a finished program are waited for (the
# wait lasts the test's patience), and a program runs that ignores a
# termination request: the interrupt is told, everything ends, and the
# script ends by it.
# The script gets interrupts even where this test was started ignoring them.
build interrupt fake_leave fake_slow
in_wait() { [ -e "$dir/interrupt/slow.started" ] && grep -q '^fake_leave: Randomizing' "$dir/out"; }
RUN_WHOLE_GRACE=$patience interrupted in_wait group "$run_whole" interrupt 2
((status == 130)) || fail "status $status, not that of an interrupt"
expect 'run_whole: INT, ending the programs still running'

signal_point
echo "run_whole_test: passed"
