#!/usr/bin/env bash
# Checks the libraries against the one-way order that CMake declares through
# each library's DEPS (vxe_library; the list is written to
# BUILD_DIR/layers.txt). Each folder with a CMakeLists.txt of its own is one
# library, and a library may use only the libraries below it:
#   - its files may include only headers of its own folder or of the folders
#     of the libraries below it; a quoted include is judged by the file it
#     resolves to (beside the including file first, then from the root), so
#     a relative spelling counts as the root-relative one does;
#   - its archive may use only symbols defined in the libraries below it, and
#     no symbol may be defined in two libraries.
#
#   scripts/check_layers.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check_layers.sh BUILD_DIR}
if [ ! -f "$build/layers.txt" ]; then
  echo "layer check: $build/layers.txt is missing (configure the build first)" >&2
  exit 2
fi
layers="$(cd "$build" && pwd)/layers.txt"
root=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
if [ -z "$root" ] || [ ! -d "$root" ]; then
  echo "layer check: no source folder named in $build/CMakeCache.txt" >&2
  exit 2
fi

# One line per symbol of each archive: "sym library object kind symbol".
symbols() {
  local name file
  while IFS=$'\t' read -r name _ file _; do
    [ "$file" = "-" ] && continue
    # "archive:object: [address] kind symbol", the archive's path as given.
    nm -A "$file" | awk -v lib="$name" -v archive="$file:" '{
      if (index($0, archive) != 1) next
      rest = substr($0, length(archive) + 1)
      object = substr(rest, 1, index(rest, ":") - 1)
      if (object == "" || NF < 2) next
      print "sym", lib, object, $(NF - 1), $NF
    }'
  done <"$layers"
}

# One line per quoted include of a library's sources: "inc library
# file:line library-of-the-header header". A file or header belongs to the
# library of the nearest folder above it with a CMakeLists.txt; a folder whose
# CMakeLists.txt makes no library (a back end, the tools) and a program/
# folder are no library's, and are not checked.
includes() {
  (
    cd "$root" || exit 2
    local folders
    folders=$(awk -F '\t' '{ print $2 }' "$layers")
    # shellcheck disable=SC2086
    find $folders -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.y' \) |
      sort -u | { xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true; } |
      awk -v layers="$layers" -v lists="$(find $folders -name CMakeLists.txt | sort -u | tr '\n' ' ')" '
        BEGIN {
          while ((getline line < layers) > 0) { split(line, f, "\t"); library[f[2]] = f[1] }
          n = split(lists, l, " ")
          for (i = 1; i <= n; ++i) { sub(/\/CMakeLists\.txt$/, "", l[i]); listed[l[i]] = 1 }
        }
        # The path with its "." and ".." steps taken, "" when it climbs out.
        function normal(path,   n, part, i, out, depth) {
          n = split(path, part, "/"); depth = 0
          for (i = 1; i <= n; ++i) {
            if (part[i] == "" || part[i] == ".") continue
            if (part[i] == "..") { if (depth == 0) return ""; --depth; continue }
            out[++depth] = part[i]
          }
          path = ""
          for (i = 1; i <= depth; ++i) path = path (i > 1 ? "/" : "") out[i]
          return path
        }
        # The file a quoted include names, as the compiler finds it: beside
        # the including file first, then from the root; "" when neither is.
        function resolve(file, header,   dir, path) {
          dir = file; if (!sub(/\/[^\/]*$/, "", dir)) dir = "."
          path = normal(dir "/" header)
          if (path != "" && (getline probe < path) >= 0) { close(path); return path }
          path = normal(header)
          if (path != "" && (getline probe < path) >= 0) { close(path); return path }
          return ""
        }
        function owner(path,   dir) {
          if (path ~ /(^|\/)program\//) return ""
          dir = path
          while (sub(/\/[^\/]*$/, "", dir)) if (dir in listed) return (dir in library) ? library[dir] : ""
          return ""
        }
        {
          split($0, where, ":")
          header = $0; sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
          from = owner(where[1])
          if (from == "") next
          header = resolve(where[1], header)
          if (header == "") next
          to = owner(header)
          if (to != "" && to != from) print "inc", from, where[1] ":" where[2], to, header
        }'
  )
}

set +e
report=$({ includes; symbols; } | awk -v layers="$layers" '
  BEGIN {
    while ((getline line < layers) > 0) {
      split(line, f, "\t")
      libs[f[1]] = 1
      n = split(f[4], dep, " ")
      for (i = 1; i <= n; ++i) below[f[1], dep[i]] = 1
    }
    # Everything a library may use: its DEPS, theirs, and so on.
    do {
      grown = 0
      for (a in libs) for (b in libs) if ((a, b) in below)
        for (c in libs) if (((b, c) in below) && !((a, c) in below)) { below[a, c] = 1; grown = 1 }
    } while (grown)
  }
  $1 == "inc" {
    ++includes
    if (!(($2, $4) in below))
      problems[++count] = $2 " (" $3 ") includes " $5 " of " $4 ", which is not below it"
    next
  }
  # Strong definitions; weak, common and unique ones may repeat.
  $4 ~ /^[TDBR]$/ {
    if (($5 in owner) && owner[$5] != $2)
      problems[++count] = $2 " (" $3 ") defines " $5 ", which " owner[$5] " defines too"
    else { owner[$5] = $2; object[$5] = $3 }
    next
  }
  $4 == "U" { ++uses; user[uses] = $2; userObject[uses] = $3; used[uses] = $5 }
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
    print "layer check: " n " libraries, every include (" includes ") and symbol from below"
  }')
status=$?
set -e
echo "$report" | c++filt
if [ $status -ne 0 ]; then
  cat >&2 <<'MSG'
layer check: each library may use only the libraries below it (its DEPS in
the CMakeLists; the engine's order is in the top CMakeLists.txt). Move the
code into the folder of the lowest library that needs it, or have the upper
library pass the value down when it calls; never add a dependency that closes
a cycle.
MSG
fi
exit $status
