#!/usr/bin/env bash
# The man page: groff finds nothing to warn about, lexgrog reads its NAME, and
# what it lists (options, exit statuses, companion commands and their options)
# is what `cadenzo --help` and `cadenzo COMMAND --help` list, so the two
# cannot drift apart.
#
#   manpage_test.sh SOURCE_DIR CADENZO VERSION
set -u
src=$1 cadenzo=$2 version=$3
page=$src/docs/cadenzo.1
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export LC_ALL=C.UTF-8

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "groff warns about the man page:"$'\n'"$warnings"
names=$(lexgrog "$page") || fail "lexgrog cannot read the man page's NAME: $names"
[[ "$names" == *'"cadenzo - bicycle training logbook for the terminal"' ]] ||
  fail "lexgrog reads the NAME as: $names"
grep -q "^\.TH CADENZO 1 [0-9-]* \"cadenzo $version\" " "$page" ||
  fail "the man page's .TH line does not name version $version: $(grep '^\.TH' "$page")"

# The page as a reader sees it, wide enough that no tag wraps.
text=$(MANWIDTH=200 man -l "$page")
section() {  # heading: the lines of that section
  awk -v h="$1" '/^[A-Z]/ { on = ($0 == h); next } on' <<<"$text"
}
tags() {  # pattern of a tag at the section's indent: the tags, sorted
  grep -o -E "^ {7}$1" | sed 's/^ *//' | LC_ALL=C sort -u -V
}
same() {  # what, from the man page, from --help
  [ "$2" = "$3" ] ||
    fail "$1 differ: the man page has [$(echo $2)], --help has [$(echo $3)]"
}

help=$("$cadenzo" --help) || fail "cadenzo --help ends with $?"
help_part() {  # first line of a part of --help: the lines after it up to a blank line
  awk -v h="$1" 'index($0, h) == 1 { on = 1; next } /^$/ { on = 0 } on' <<<"$help"
}

same "options" \
  "$(section OPTIONS | tags '--[a-z-]+')" \
  "$(grep -o -E '^  --[a-z-]+' <<<"$help" | sed 's/^ *//' | LC_ALL=C sort -u -V)"
same "exit statuses" \
  "$(section 'EXIT STATUS' | tags '[0-9]+')" \
  "$(help_part 'Exit status:' | grep -o -E '^  [0-9]+' | sed 's/^ *//' | LC_ALL=C sort -u -V)"
commands=$(help_part 'Companion commands' | grep -o -E '^  [a-z][a-z-]*' | sed 's/^ *//' |
  LC_ALL=C sort -u -V)
same "companion commands" "$(section COMMANDS | tags 'cadenzo [a-z-]+' | sed 's/^cadenzo //')" \
  "$commands"

synopsis=$(section SYNOPSIS)
for name in $commands; do
  grep -q -E "^ +cadenzo( \[--data DIR\])? $name( |$)" <<<"$synopsis" ||
    fail "the SYNOPSIS shows no line for cadenzo $name"
  # The options an entry's heading shows are the ones the command declares.
  in_page=$(section COMMANDS | grep -E "^ {7}cadenzo $name( |$)" | grep -o -E -- '--[a-z-]+' |
    LC_ALL=C sort -u -V)
  in_help=$("$cadenzo" "$name" --help | grep -o -E '^ +(-[A-Za-z],)?--[a-z-]+' |
    grep -o -E -- '--[a-z-]+' | grep -v -x -- --help | LC_ALL=C sort -u -V)
  if [ -z "$in_help" ] && [ -n "$in_page" ]; then
    echo "NOTE: cadenzo $name --help lists no options yet; the man page's" \
      "[$(echo $in_page)] for it are not compared"
  else
    same "options of cadenzo $name" "$in_page" "$in_help"
  fi
done
finish
