#!/usr/bin/env bash
# Every quoted #include of the program's folders, checked against the
# layering the build declares: cmake/Cadenzo.cmake writes LAYERING_FILE from
# each library's DEPS and PUBLIC_HEADER, one line per library folder:
#
#   FOLDER PUBLIC-HEADER-or-* FOLDER-IT-MAY-INCLUDE ...
#
# A file belongs to the library of the deepest folder it lies in. It may
# include the headers of the folders on its library's line and nothing else
# of ours; of another library that has a public header (a family of the
# runtime), only that header. Tests and benchmarks are no library's folder
# and are not checked: they may look inside the families. A violation prints
# the offending line and the rule it breaks.
set -u
usage="usage: layering_test.sh SOURCE_DIR LAYERING_FILE"
root=${1:?$usage}
rules=${2:?$usage}
if [ ! -s "$rules" ]; then
  echo "no layering rules in $rules: configure the build first"
  exit 2
fi
cd "$root" || exit 2
mapfile -t folders < <(awk '!/^#/ && NF >= 3 { print $1 }' "$rules")
grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${folders[@]}" \
     --include='*.h' --include='*.cpp' | sort -u | awk -v rules="$rules" '
  BEGIN {
    while ((getline line < rules) > 0) {
      if (line ~ /^#/) continue
      n = split(line, w, " ")
      if (n < 3) continue
      public[w[1]] = w[2]
      for (i = 3; i <= n; ++i) {
        allowed[w[1], w[i]] = 1
        may[w[1]] = may[w[1]] (i > 3 ? " " : "") w[i]
      }
    }
    status = 0
  }
  # The folder of the library a path lies in: the deepest one that holds it.
  function owner(path,    f, best) {
    best = ""
    for (f in public)
      if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    return best
  }
  function violation(why) {
    print $0
    print "    " why
    status = 1
  }
  {
    file = substr($0, 1, index($0, ":") - 1)
    included = $0
    sub(/^[^"]*"/, "", included)
    sub(/".*$/, "", included)
    from = owner(file)
    to = owner(included)
    if (to == "")
      violation("names no folder of the program'"'"'s libraries")
    else if (!((from, to) in allowed))
      violation(from " may include only " may[from])
    else if (to != from && public[to] != "*" && included != to "/" public[to])
      violation("outside " to " only " to "/" public[to] " may be included")
  }
  END { exit status }'
