# The lines of a failed test program's output that say why it failed, each
# indented by four blanks, at most `most` of them: each failure as
# GoogleTest prints it (12 lines of each at most) and its case's end, a
# failed assert or an uncaught exception, a sanitizer's report in short (its
# error, the first frames of the project's own code, its summary),
# the case the program was in if it stopped before its end, and its last
# lines when nothing else says why it failed; then where the whole output
# is. Used by run_whole.sh and run_ctest.sh.
#
#   awk -v most=40 -v file=LOG -v status=STATUS -v root=PROJECT -f why_failed.awk LOG
#
# file is the path printed as the whole output's (empty: none is printed);
# root is the project's folder, whose source files the own
# frames name (empty: the first frames).
function keep(line) { if (kept++ < most) print "    " line }
function failure_ends() {
  if (failure > 13) keep("[... " failure - 13 " more lines of that failure]")
  failure = 0
}
# A frame in the project's own sources.
function own(line) { return root != "" && index(line, " " root "/") }
# A sanitizer's first stack, six frames at most: where the project's own
# frames are, just those from the first of them on (the C library's, the
# runtime's and GoogleTest's around them say little); else the first.
function frames_end(   first, i) {
  if (!frames) return
  for (first = 1; first <= frames && !own(frame[first]); first++) {}
  if (first > frames) {
    for (i = 1; i <= 6 && i <= frames; i++) keep(frame[i])
  } else {
    if (first > 1) keep("[" first - 1 " frame" (first > 2 ? "s" : "") " of the system's libraries before these]")
    for (i = first; i < first + 6 && i <= frames && own(frame[i]); i++) keep(frame[i])
  }
  frames = 0
  report = 0
}
# Colour codes (a program or runner that was told to colour, or wrote to a
# terminal) would hide the lines from the patterns below.
{ gsub(/\033\[[0-9;]*m/, ""); sub(/\r$/, "") }
{ last[NR % 10] = $0 }
/^\[  DEATH   \] / && failure { if (failure++ <= 12) keep($0); next }
/^\[/ { failure_ends() }
/^\[ RUN      \] / { running = substr($0, 14) }
/^\[       OK \] / { running = "" }
/^\[  FAILED  \] .* \([0-9]+ ms\)$/ { keep($0); running = "" }
/^\[==========\] .* ran\./ { ended = 1 }
/ Failure$/ && !/^\[/ { failure_ends(); failure = 1 }
/: Assertion .* failed\.$|^terminate called / && !failure { keep($0); said = 1; next }
/^  what\(\): / && !failure { keep($0); next }
/^==[0-9]+==ERROR: |: runtime error: / && !/^\[/ {
  failure_ends(); frames_end(); keep($0); report = 1; said = 1; next
}
/^SUMMARY: / { frames_end(); keep($0); report = 0; next }
report && /^ *#[0-9]+ / { frame[++frames] = $0; next }
report && frames { frames_end() }
report && NF && ++report <= 3 { keep($0) }
failure { if (failure++ <= 12) keep($0) }
END {
  failure_ends()
  frames_end()
  if (!ended && running != "") keep("[stopped in " running "]")
  if (!said && (!ended || (!kept && status != 0))) for (i = NR - 9; i <= NR; i++) if (i > 0) keep(last[i % 10])
  if (kept > most) print "    [... " kept - most " more lines]"
  if (file != "") print "    the whole output: " file
}
