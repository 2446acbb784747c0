#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: exactly the program, its man page
# and its documents, with the modes they must have; the program runs from
# there and `man` finds its page by name in the installed tree.
#
#   install_test.sh SOURCE_DIR BUILD_DIR VERSION
set -u
src=$1 build=$2 version=$3
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

umask 022
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; fail "cmake --install ends with $?"; finish; }

found=$(cd "$prefix" && find . -type f -printf '%P %m\n' | LC_ALL=C sort)
[ "$found" = "$(expected_files "$src")" ] ||
  fail "the install holds other files or modes than it should:"$'\n'"$(diff <(expected_files "$src") - <<<"$found")"
found=$(cd "$prefix" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort)
[ "$found" = "$(expected_directories "$src")" ] ||
  fail "the install makes other directories than it should:"$'\n'"$(diff <(expected_directories "$src") - <<<"$found")"
[ -z "$(cd "$prefix" && find . ! -type f ! -type d)" ] || fail "the install holds links or other special files"

page=$prefix/share/man/man1/cadenzo.1.gz
doc=$prefix/share/doc/cadenzo
gzip -dc "$page" | cmp -s - "$src/docs/cadenzo.1" || fail "$page is not docs/cadenzo.1"
gzip -dc "$doc/changelog.gz" | cmp -s - "$src/cmake/debian/changelog" ||
  fail "$doc/changelog.gz is not cmake/debian/changelog"
check_reproducible_gzip "$page"
check_reproducible_gzip "$doc/changelog.gz"
# A new version needs its entry in the changelog, which the package carries.
top=$(gzip -dc "$doc/changelog.gz" | head -1)
[[ "$top" == "cadenzo ($version) "* ]] || fail "the changelog begins with '$top', not version $version"
for md in README.md "$src"/docs/*.md; do
  md=${md#"$src"/}
  cmp -s "$src/$md" "$doc/$md" || fail "$doc/$md is not $md"
done

check_installed "$prefix/bin/cadenzo" "$page" "$version"
found=$(man -M "$prefix/share/man" -w cadenzo 2>&1) || fail "man -M finds no cadenzo page: $found"
[ "$found" = "$page" ] || fail "man -M finds $found for cadenzo"
finish
