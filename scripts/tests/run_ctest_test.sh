#!/usr/bin/env bash
# Checks scripts/run_ctest.sh on fake test programs in fake build folders:
# one failed case, and many (thirty of one program for one fault, a failed
# assert in another, a wrong value in a third), are each explained in the
# last screen of its output with the log that holds the rest; an interrupt
# sent to it alone ends CTest and a case that only takes note of a
# termination request.
#
#   scripts/tests/run_ctest_test.sh
test_name=run_ctest_test
source "$(dirname "$0")/fakes.sh" || exit 1
run_ctest=$scripts/run_ctest.sh

# last_screen MOST: the output from the report's first line on, which must
# be 1 to MOST lines long (the last screen, a terminal of 50 lines less
# CTest's summary above it, holds it whole); the checks after it look there.
last_screen() {
  local lines
  sed -n '/^run_ctest: why /,$p' "$dir/out" >"$dir/report"
  lines=$(wc -l <"$dir/report")
  ((lines > 0 && lines <= $1)) || fail "the report is $lines lines long, not 1 to $1"
  mv "$dir/report" "$dir/out"
}

# Passes the cases named Fake.Passes..., and fails another with a wrong value.
fake fake_one <<'EOF'
echo "[ RUN      ] ${1#--gtest_filter=}"
[[ $1 == --gtest_filter=Fake.Passes* ]] && echo "[       OK ] ${1#--gtest_filter=} (0 ms)" && exit 0
printf '%s\n' 'fake_test.cpp:49: Failure' 'Expected equality of these values:' '  window->colour' \
  '    Which is: 0' '  1' '[  FAILED  ] Fake.Wrong (1 ms)' '[==========] 1 test from 1 test suite ran. (1 ms total)' \
  '[  PASSED  ] 0 tests.' '[  FAILED  ] 1 test, listed below:' '[  FAILED  ] Fake.Wrong' '' ' 1 FAILED TEST'
exit 1
EOF

# Every case meets the same null access, which the undefined behaviour
# sanitizer reports.
fake fake_many <<'EOF'
echo "[ RUN      ] ${1#--gtest_filter=}"
echo "$FAKE_ROOT/engine/core/dictionary.cpp:241:56: runtime error: member access within null pointer"
for i in 0 1 2 3 4 5 6 7; do echo "    #$i 0x5$i in frame$i $FAKE_ROOT/engine/core/dictionary.cpp:2$i"; done
echo "SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior $FAKE_ROOT/engine/core/dictionary.cpp:241:56"
exit 1
EOF

# Fails an assert: the address sanitizer's stack, then an abort.
fake fake_abort <<'EOF'
echo '[ RUN      ] Fake.Asserts'
echo "test_fake: $FAKE_ROOT/client/sound.cpp:89: void Play(): Assertion \`sound' failed."
echo '==79==ERROR: AddressSanitizer: ABRT on unknown address 0x1a29 (pc 0x7f bp 0x7f sp 0x7f T0)'
for i in 0 1 2; do echo "    #$i 0x7f$i in libc_frame$i ../sysdeps/posix/raise.c:2$i"; done
echo "    #3 0x53 in Play $FAKE_ROOT/client/sound.cpp:89"
echo "    #4 0x54 in testing::Test::Run() (/usr/lib/libgtest.so+0x54)"
echo 'SUMMARY: AddressSanitizer: ABRT ../sysdeps/posix/raise.c:20 in libc_frame0'
kill -ABRT $$
EOF

# Runs until it is killed: a termination request is only noted. Nothing
# goes to its output after its first line: that has no reader once CTest has
# ended, and a write there would end it.
fake fake_slow <<'EOF'
trap 'echo noted >>"$PWD/slow.noted"' TERM
echo '[ RUN      ] Fake.Slow'
exec >/dev/null 2>&1
: >"$PWD/slow.started"
for ((i = 0; i < patience; i++)); do sleep 1; done
EOF

# One failed case among passing ones.
build one fake_one:Fake.Passes:Fake.Wrong
run_script "$run_ctest" one 2
((status != 0)) || fail "status 0 for a failed case"
no_process_left
last_screen 45
expect "run_ctest: why 1 of the 1 failed cases failed (one of each program first):" \
  'Fake.Wrong: FAILED (Failed)' '    fake_test.cpp:49: Failure' '    Expected equality of these values:' \
  '      window->colour' '        Which is: 0' '      1' '    [  FAILED  ] Fake.Wrong (1 ms)' \
  "run_ctest: 1 case FAILED; every case's whole output: $dir/one/Testing/Temporary/LastTest.log" \
  "run_ctest: again, the failed cases alone: ctest --test-dir $dir/one --rerun-failed --output-on-failure"
absent 'Fake.Passes: FAILED' '... and' 'FAILED TEST' 'listed below'

# Thirty cases failed by one fault, and two others: one of each program is
# shown before a second of any, in a bounded report.
many=(fake_many)
for i in $(seq 1 30); do many[0]+=:Fake.Null$i; done
build many "${many[@]}" fake_abort:Fake.Asserts fake_one:Fake.Passes:Fake.Wrong
FAKE_ROOT=$root run_script "$run_ctest" many 4
((status != 0)) || fail "status 0 for failed cases"
no_process_left
last_screen 45
expect "run_ctest: why 4 of the 32 failed cases failed (one of each program first):" \
  'Fake.Null1: FAILED (Failed)' "    $root/engine/core/dictionary.cpp:241:56: runtime error: member access within null pointer" \
  "        #0 0x50 in frame0 $root/engine/core/dictionary.cpp:20" "        #5 0x55 in frame5 $root/engine/core/dictionary.cpp:25" \
  "    SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior $root/engine/core/dictionary.cpp:241:56" \
  '    [stopped in Fake.Null1]' \
  'Fake.Asserts: FAILED (Subprocess aborted)' \
  "    test_fake: $root/client/sound.cpp:89: void Play(): Assertion \`sound' failed." \
  "    [3 frames of the system's libraries before these]" "        #3 0x53 in Play $root/client/sound.cpp:89" \
  'Fake.Wrong: FAILED (Failed)' '    fake_test.cpp:49: Failure' 'Fake.Null2: FAILED (Failed)' \
  '... and 28 more failed cases, listed by CTest above' \
  "run_ctest: 32 cases FAILED; every case's whole output: $dir/many/Testing/Temporary/LastTest.log"
absent 'Fake.Null3: FAILED' 'frame6' 'libc_frame1' 'testing::Test::Run' 'FAILED TEST'

# At a terminal, where CTest colours its summary: a failed case followed by
# forty passing ones is named, with its file and line, in the last lines.
passing=fake_one:Fake.Wrong
for i in $(seq 1 40); do passing+=:Fake.Passes$i; done
build terminal "$passing"
# shellcheck disable=SC2016  # expanded by the wrapper
printf 'exec script -qec "$(printf "%%q " bash %q "$@")" /dev/null\n' "$run_ctest" >"$dir/in_terminal"
run_script "$dir/in_terminal" terminal 4
((status != 0)) || fail "status 0 for a failed case at a terminal"
no_process_left
sed -i 's/\r$//; s/\x1b\[[0-9;]*m//g' "$dir/out"
tail -n 20 "$dir/out" >"$dir/last" && mv "$dir/last" "$dir/out"
expect 'Fake.Wrong: FAILED (Failed)' '    fake_test.cpp:49: Failure' '        Which is: 0'

# An interrupt to the script alone, while a case that only notes a
# termination request runs: CTest and the case end, the case killed after
# its grace and listed, and the script ends by the interrupt.
build interrupt fake_slow
started() { [ -e "$dir/interrupt/slow.started" ]; }
interrupted started alone "$run_ctest" interrupt 1
((status == 130)) || fail "status $status, not that of an interrupt"
expect 'run_ctest: INT, ending CTest and the cases under way'
grep -qE "^    left running, now ended: [0-9]+ bash $dir/interrupt/fake_slow --gtest_filter=Fake.Case\$" "$dir/out" ||
  fail "the slow case is not listed as ended"
absent 'run_ctest: why'
# CTest's logs are as the last whole run left them: none here, and no
# unfinished copy of its output.
leftovers=$(cd "$dir/interrupt/Testing/Temporary" 2>/dev/null && ls)
[ -z "$leftovers" ] || fail "CTest's folder holds $leftovers"

# A signal that came late ends the test by it, not with a pass.
signal_point
echo "run_ctest_test: passed"
