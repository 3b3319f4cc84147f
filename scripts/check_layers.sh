#!/usr/bin/env bash
# Checks the built static libraries against the one-way order that CMake
# declares through each library's DEPS (vxe_library; the list is written to
# BUILD_DIR/layers.txt): a library may use only symbols defined in the
# libraries below it, and no symbol may be defined in two libraries.
#
#   scripts/check_layers.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check_layers.sh BUILD_DIR}
layers="$build/layers.txt"
if [ ! -f "$layers" ]; then
  echo "layer check: $layers is missing (configure the build first)" >&2
  exit 2
fi

# One line per symbol of each archive: "library object kind symbol".
symbols() {
  local name file
  while read -r name file _; do
    [ "$file" = "-" ] && continue
    nm -A "$file" | awk -v lib="$name" '{
      n = split($1, where, ":")        # archive:object:[address]
      if (n < 3 || NF < 2) next
      print lib, where[2], $(NF - 1), $NF
    }'
  done <"$layers"
}

set +e
report=$(symbols | awk -v layers="$layers" '
  BEGIN {
    while ((getline line < layers) > 0) {
      n = split(line, f, " ")
      libs[f[1]] = 1
      for (i = 3; i <= n; ++i) below[f[1], f[i]] = 1
    }
    # Everything a library may use: its DEPS, theirs, and so on.
    do {
      grown = 0
      for (a in libs) for (b in libs) if ((a, b) in below)
        for (c in libs) if (((b, c) in below) && !((a, c) in below)) { below[a, c] = 1; grown = 1 }
    } while (grown)
  }
  # Strong definitions; weak, common and unique ones may repeat.
  $3 ~ /^[TDBR]$/ {
    if (($4 in owner) && owner[$4] != $1)
      problems[++count] = $1 " (" $2 ") defines " $4 ", which " owner[$4] " defines too"
    else { owner[$4] = $1; object[$4] = $2 }
    next
  }
  $3 == "U" { ++uses; user[uses] = $1; userObject[uses] = $2; used[uses] = $4 }
  END {
    for (i = 1; i <= uses; ++i) {
      s = used[i]; lib = user[i]
      if ((s in owner) && owner[s] != lib && !((lib, owner[s]) in below))
        problems[++count] = lib " (" userObject[i] ") uses " s ", defined in " owner[s] \
                            " (" object[s] "), which is not below it"
    }
    for (i = 1; i <= count; ++i) print "layer check: " problems[i]
    if (count > 0) exit 1
    n = 0; for (a in libs) ++n
    print "layer check: " n " libraries, every symbol from below"
  }')
status=$?
set -e
echo "$report" | c++filt
if [ $status -ne 0 ]; then
  cat >&2 <<'MSG'
layer check: each library may use only the libraries below it (its DEPS in
the CMakeLists; the engine's order is in the top CMakeLists.txt). Move the
code, or compile its file into the lowest library that needs it (vxe_place,
or the render base's list in engine/render/CMakeLists.txt), or reach it
through a hook; never add a dependency that closes a cycle.
MSG
fi
exit $status
