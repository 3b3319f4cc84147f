#!/usr/bin/env bash
# Checks tests/fuzz/run_corpora.sh on fake harnesses (shell scripts printing
# as a libFuzzer harness under the address sanitizer does) in fake build
# folders of a checkout whose path holds a blank: a crash over the seeds and
# one while fuzzing each end the output with the harness, the fault's own
# frame and summary, the log and the input it crashed on, not with the
# sanitizer's shadow map; that input lies in the build folder or the
# findings, and the folder the script ran from, the checkout's root, gets no
# new file. A clean run passes. An interrupt, to the script's group or to
# it alone, while a harness runs that takes it itself (as libFuzzer does,
# with a status of its own) ends the run by it: no harness is said to have
# failed, none is started after it, and nothing is left.
#
#   scripts/tests/run_corpora_test.sh
test_name=run_corpora_test
source "$(dirname "$0")/fakes.sh" || exit 1

# The checkout: the script and the corpora are the project's own, the
# shared scripts too.
co="$dir/a checkout"
mkdir -p "$co/tests/fuzz" "$co/build"
ln -s "$root/scripts" "$co/scripts"
ln -s "$root/tests/fuzz/corpus" "$co/tests/fuzz/corpus"
ln -s "$root/tests/fuzz/run_corpora.sh" "$co/tests/fuzz/run_corpora.sh"

# Crashes on its first input over its seeds or while fuzzing (FAKE_CRASH
# seeds or fuzzing), as libFuzzer reports it: its input goes where
# -artifact_prefix says, else to the current folder.
fake fuzz_bmp <<'EOF'
prefix=./ phase=seeds
for arg; do
  case $arg in
    -artifact_prefix=*) prefix=${arg#*=} ;;
    -max_total_time=*) phase=fuzzing ;;
  esac
done
echo "INFO: Running with entropic power schedule (0xFF, 100)."
[ "$phase" = "${FAKE_CRASH:-}" ] || { echo 'Done 12 runs in 0 second(s)' && exit 0; }
binary="$FAKE_ROOT/build/fuzz/tests/fuzz/fuzz_bmp"
echo '=================================================================='
echo '==4242==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x6040 at pc 0x55 bp 0x7f sp 0x7f'
echo 'READ of size 1 at 0x6040 thread T0'
echo "    #0 0x50 in LLVMFuzzerTestOneInput $FAKE_ROOT/tests/fuzz/fuzz_bmp.cpp:68:26"
for i in 1 2 3 4 5 6; do echo "    #$i 0x5$i in fuzzer::Fuzzer::ExecuteCallback$i() ($binary+0x5$i) (BuildId: 1be7)"; done
echo '    #7 0x7f in __libc_start_main csu/../csu/libc-start.c:360:3'
echo ''
echo '0x6040 is located 0 bytes to the right of 44-byte region [0x6010,0x6040)'
echo 'allocated by thread T0 here:'
echo "    #0 0x60 in operator new[](unsigned long) ($binary+0x60) (BuildId: 1be7)"
echo ''
echo "SUMMARY: AddressSanitizer: heap-buffer-overflow $FAKE_ROOT/tests/fuzz/fuzz_bmp.cpp:68:26 in LLVMFuzzerTestOneInput"
echo 'Shadow bytes around the buggy address:'
for i in $(seq 10 60); do echo "  0x0c087fff81$i: fa fa fa fa fa fa fa fa fa fa fa fa fa fa fa fa"; done
echo '==4242==ABORTING'
echo 'MS: 0 ; base unit: 0000000000000000000000000000000000000000'
echo '0x42,0x4d,0x2c,'
echo "artifact_prefix='$prefix'; Test unit written to ${prefix}crash-f95720ec"
echo 'Base64: Qk0s'
printf 'BM,' >"${prefix}crash-f95720ec"
exit 1
EOF

fake fuzz_wave <<'EOF'
echo 'INFO: Running with entropic power schedule (0xFF, 100).'
echo 'Done 9 runs in 0 second(s)'
EOF

# files: every file of the checkout but those git ignores there (the build
# folders, the fuzzing's findings).
files() {
  find "$co" \( -path "$co/build" -o -path "$co/tests/fuzz/findings" \) -prune -o -print | sort
}
files >"$dir/files"

# The script is run from the checkout's root, as test.sh runs it.
cd "$co" || exit 1

# CRASH|FUZZ_SECONDS|what the failure line says|its log|where its input goes
cases=(
  "seeds||over its seeds|fuzz_bmp.log|$co/build/seeds/"
  "fuzzing|1|while fuzzing|fuzz_bmp.fuzz.log|$co/tests/fuzz/findings/"
  "||||"
)
for case in "${cases[@]}"; do
  IFS='|' read -r crash seconds says log inputs <<<"$case"
  folder=build/${crash:-clean}
  mkdir -p "$folder/tests/fuzz"
  cp "$dir/fuzz_bmp" "$dir/fuzz_wave" "$folder/tests/fuzz/"
  FAKE_CRASH=$crash FAKE_ROOT=$co FUZZ_SECONDS=$seconds run_script "$co/tests/fuzz/run_corpora.sh" "a checkout/$folder"
  no_process_left
  files | cmp -s - "$dir/files" || fail "the run left new files in the checkout: $(files | comm -13 "$dir/files" -)"
  if [ -z "$crash" ]; then
    ((status == 0)) || fail "status $status for a clean run"
    expect 'run_corpora: 2 harnesses ran clean'
    continue
  fi
  ((status == 1)) || fail "status $status for a crash $says, not 1"
  # The shadow map stays in the log, out of the output.
  absent 'Shadow bytes' '0x0c087fff81' 'fuzzer::Fuzzer' 'Base64'
  # The last screen, and the checks after it, look at the last 24 lines.
  tail -n 24 "$dir/out" >"$dir/last" && mv "$dir/last" "$dir/out"
  expect "run_corpora: fuzz_bmp FAILED $says (log: $co/$folder/$log)" \
    '    ==4242==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x6040 at pc 0x55 bp 0x7f sp 0x7f' \
    "        #0 0x50 in LLVMFuzzerTestOneInput $co/tests/fuzz/fuzz_bmp.cpp:68:26" \
    "    SUMMARY: AddressSanitizer: heap-buffer-overflow $co/tests/fuzz/fuzz_bmp.cpp:68:26 in LLVMFuzzerTestOneInput" \
    'run_corpora: a harness failed'
  input=$(sed -n 's/^    the input it failed on: //p' "$dir/out")
  [ -n "$input" ] || fail "no line names the input it crashed on"
  [[ $input == "$inputs"* && -f $input ]] || fail "the input it crashed on, $input, is no file in $inputs"
done

# Takes an interrupt itself, as libFuzzer does: a line and a status of its
# own. Says when it is ready to take it.
fake fuzz_takes_int <<'EOF'
trap 'kill "$sleeper"; echo "==77== libFuzzer: run interrupted; exiting"; exit 72' INT
sleep "$patience" &
sleeper=$!
echo 'INFO: waiting for an interrupt'
wait "$sleeper"
EOF

taking_int() { grep -qs '^INFO: waiting for an interrupt$' "$co/build/interrupt/fuzz_bmp.log"; }
for to in group alone; do
  rm -rf build/interrupt
  mkdir -p build/interrupt/tests/fuzz
  cp "$dir/fuzz_takes_int" build/interrupt/tests/fuzz/fuzz_bmp
  cp "$dir/fuzz_wave" build/interrupt/tests/fuzz/
  interrupted taking_int "$to" "$co/tests/fuzz/run_corpora.sh" "a checkout/build/interrupt"
  ((status == 130)) || fail "INT to the $to: status $status, not that of an interrupt"
  expect 'run_corpora: INT, ending fuzz_bmp'
  absent FAILED fuzz_wave
  [ ! -e build/interrupt/fuzz_wave.log ] || fail "INT to the $to: fuzz_wave was started after it"
done

# A signal that came late ends the test by it, not with a pass.
signal_point
echo "run_corpora_test: passed"
