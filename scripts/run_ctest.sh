#!/usr/bin/env bash
# Runs every case of a test build through CTest, JOBS at a time (default 1),
# each within 300 s. When cases fail, the end of the output says why: four
# failed cases, the first of each program before a second of any, each with
# the lines of its output that say why (why_failed.awk: its failures as
# GoogleTest prints them, a sanitizer's error and first frames of the
# project's own code, the last lines of a case that crashed or ran over its
# bound), how many more failed, and the log that holds every case's whole
# output.
#
#   scripts/run_ctest.sh BUILD_DIR [JOBS]
#
# CTest runs in a process group of its own. An interrupt, termination or
# hangup ends it and every case under way (a case that only takes note of
# the request is killed 5 s after), then this script ends by the same
# signal, leaving CTest's logs as its last whole run left them.
set -uo pipefail
build=${1:?usage: run_ctest.sh BUILD_DIR [JOBS]}
jobs=${2:-1}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh" || exit 1
source "$vxe_root/scripts/processes.sh" || exit 1
export ASAN_OPTIONS=${ASAN_OPTIONS:-$VXE_ASAN_OPTIONS}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-$VXE_UBSAN_OPTIONS}

temporary=$build/Testing/Temporary
console=$temporary/LastConsole.log
whole=$temporary/LastTest.log
shown=4

catch_signals return
job_start ctest group ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 -O "$console"
status=0
# shellcheck disable=SC2154  # ctest is set by job_start
job_wait ended "$ctest" || status=$?
if signal_came; then
  # CTest ends at once on a termination request; its cases may not.
  say "run_ctest: ${signals_caught[0]}, ending CTest and the cases under way"
  jobs_end TERM 5 "$ctest"
  # CTest writes its logs to temporary files that it names in place of
  # the logs once it has run: the unfinished ones go.
  rm -f "$console".tmp* "$whole".tmp*
  end_by_signal
fi
((status == 0)) && exit 0

# "NAME<TAB>REASON" for each failed case, as CTest's summary lists them. On
# a terminal CTest colours that summary, and its log keeps the colours.
mapfile -t failed < <(sed -n 's/\x1b\[[0-9;]*m//g; s/^\t *[0-9]* - \(.*\) (\(.*\))$/\1\t\2/p' "$console")
if ((${#failed[@]} == 0)); then
  echo "run_ctest: CTest FAILED (status $status) with no failed case listed; its output: $console"
  exit "$status"
fi

# Each failed case's output, cut from the whole log into CASES/N.log (N its
# place in the list). The cases shown: the first failed case of each
# program, then the second, and so on, so that one fault failing many cases
# of one program hides no other.
cases=$temporary/failed_cases
rm -rf "$cases"
mkdir -p "$cases" || exit "$status"
mapfile -t shown_places < <(printf '%s\n' "${failed[@]}" | awk -v cases="$cases" '
  NR == FNR { sub(/\t.*/, ""); place[$0] = FNR; count = FNR; next }
  /^[0-9]+\/[0-9]+ Testing: / { n = place[substr($0, index($0, ": ") + 2)]; out = ""; next }
  n && /^Command: / { split($0, word, "\""); program[n] = word[2]; next }
  n && /^Output:$/ { out = cases "/" n ".log"; printf "" >out; getline; next }
  /^<end of output>$/ { if (out != "") close(out); n = 0; out = ""; next }
  out != "" { print >out }
  END { for (n = 1; n <= count; n++) print ++round[program[n]] "\t" n }' - "$whole" |
  sort -t$'\t' -k1,1n -k2,2n | cut -f2 | head -n "$shown")

echo
echo "run_ctest: why ${#shown_places[@]} of the ${#failed[@]} failed cases failed (one of each program first):"
for place in "${shown_places[@]}"; do
  IFS=$'\t' read -r name reason <<<"${failed[place - 1]}"
  echo "$name: FAILED ($reason)"
  if [ -f "$cases/$place.log" ]; then
    vxe_why_failed "$cases/$place.log" 1 9
  else
    echo "    [no output of it in the log]"
  fi
done
more=$((${#failed[@]} - ${#shown_places[@]}))
((more <= 0)) || echo "... and $more more failed cases, listed by CTest above"
cases_failed="${#failed[@]} cases"
((${#failed[@]} > 1)) || cases_failed="1 case"
echo "run_ctest: $cases_failed FAILED; every case's whole output: $whole"
echo "run_ctest: again, the failed cases alone: ctest --test-dir $build --rerun-failed --output-on-failure"
exit "$status"
