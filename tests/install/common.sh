# Shared by the install tests: reporting, and what an install holds.
# Each check that fails prints one line and the test goes on, so one run shows
# every problem; `finish` gives the exit status.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# The files an install puts under its prefix, relative to it, sorted, each
# with the mode it must have: the program, the man page, the documents
# (README.md, every docs/*.md of the source tree, copyright, changelog).
expected_files() {  # source directory
  local src=$1 doc=share/doc/cadenzo
  {
    echo "bin/cadenzo 755"
    echo "share/man/man1/cadenzo.1.gz 644"
    echo "$doc/README.md 644"
    echo "$doc/copyright 644"
    echo "$doc/changelog.gz 644"
    local md
    for md in "$src"/docs/*.md; do echo "$doc/docs/${md##*/} 644"; done
  } | LC_ALL=C sort
}

# The directories holding them, relative to the prefix, sorted.
expected_directories() {  # source directory
  expected_files "$1" | while read -r path _; do
    path=$(dirname "$path")
    while [ "$path" != . ]; do
      echo "$path"
      path=$(dirname "$path")
    done
  done | LC_ALL=C sort -u
}

# A file gzip -9n made: no file name and no time stamp in its header, so the
# same text gives the same bytes.
check_reproducible_gzip() {  # file
  local flags mtime
  flags=$(od -An -tu1 -j3 -N1 "$1" | tr -d ' ')
  mtime=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
  [ $((flags & 8)) -eq 0 ] || fail "$1 keeps a file name in its gzip header"
  [ "$mtime" = 0 ] || fail "$1 keeps a time stamp in its gzip header ($mtime)"
}

# The installed program answers --version and --help, and its man page reads.
check_installed() {  # cadenzo binary, man page, version of the package
  local bin=$1 page=$2 version=$3 out
  out=$("$bin" --version) || fail "$bin --version ends with $?"
  # The program names its version without a patch level of 0 (1.6 for 1.6.0).
  case "$version" in
    "${out#cadenzo }" | "${out#cadenzo }".*) ;;
    *) fail "$bin --version says '$out', the package is $version" ;;
  esac
  out=$("$bin" --help) || fail "$bin --help ends with $?"
  [[ "$out" == "Usage: cadenzo "* ]] || fail "$bin --help does not begin with its usage"
  out=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l $page ends with $?"
  grep -q '^ *cadenzo - bicycle training logbook for the terminal$' <<<"$out" ||
    fail "man -l $page shows no NAME line: $(head -5 <<<"$out")"
}
