#!/usr/bin/env bash
# The Debian package CPack makes: its control fields, a Depends for every
# shared library the program links, its files and their modes, lintian
# without errors, and an install into a fresh root (dpkg --root, nothing on
# this machine touched) from which it runs. Every package it depends on is
# installed here, so apt on a fresh machine installs it and what it needs.
#
# On a throwaway CI machine, running as root with CI=true (as CI services set
# it), the package is also installed for real with apt-get, run and removed;
# anywhere else that step is skipped, and said so.
#
#   package_test.sh SOURCE_DIR BUILD_DIR VERSION
set -u
src=$1 build=$2 version=$3
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
cleanup() {
  rm -rf "$tmp"
}
trap cleanup EXIT
arch=$(dpkg --print-architecture)
deb=$tmp/cpack/cadenzo_${version}_$arch.deb

# A strict umask: the package's modes must not depend on whoever packages.
(umask 077 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/cpack") >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack ends with $?"; finish; }
[ -f "$deb" ] || { cat "$tmp/cpack.log"; fail "cpack made no $deb"; finish; }
dpkg-deb -I "$deb"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = cadenzo ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Section)" = misc ] || fail "Section is '$(field Section)'"
[ "$(field Description | head -1)" = "bicycle training logbook for the terminal" ] ||
  fail "Description begins '$(field Description | head -1)'"
# import-rides reads FIT files itself: no other program is wanted for it.
[ -z "$(field Recommends)" ] || fail "Recommends is '$(field Recommends)', not empty"
[[ "$(field Depends), $(field Suggests)" != *gpsbabel* ]] || fail "the package still names gpsbabel"

# Files and modes: exactly those of an install under /usr, owned by root.
listed=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3)
want=$({
  echo "drwxr-xr-x root/root ./usr/"
  expected_directories "$src" | sed 's|.*|drwxr-xr-x root/root ./usr/&/|'
  expected_files "$src" | while read -r path mode; do
    [ "$mode" = 755 ] && m=-rwxr-xr-x || m=-rw-r--r--
    echo "$m root/root ./usr/$path"
  done
} | LC_ALL=C sort -k3)
[ "$listed" = "$want" ] || fail "dpkg-deb -c differs from what it should be:"$'\n'"$(diff <(echo "$want") - <<<"$listed")"

# Depends: the package of every library the program links is named, and
# every package named is installed here in a version that satisfies it.
root=$tmp/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg-deb -x "$deb" "$tmp/contents"
bin=$tmp/contents/usr/bin/cadenzo
depends=$(field Depends)
depends_names=" $(sed -E 's/\([^)]*\)//g; s/[,|]/ /g' <<<"$depends" | xargs) "
owner() {  # path: the package that holds it (either side of the /usr merge)
  local p candidate holder
  p=$(readlink -f "$1")
  for candidate in "$1" "$p" "/usr$p" "${p#/usr}"; do
    holder=$(dpkg-query -S "$candidate" 2>/dev/null | head -1 | sed -E 's/[:,].*//')
    [ -n "$holder" ] && echo "$holder" && return 0
  done
  return 1
}
for soname in $(readelf -d "$bin" | sed -n -E 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
  path=$(ldd "$bin" | awk -v s="$soname" '$1 == s { print $3 }')
  [ -n "$path" ] || { fail "ldd does not find $soname"; continue; }
  package=$(owner "$path") || { fail "no package holds $path ($soname)"; continue; }
  echo "$soname: $path, package $package"
  [[ "$depends_names" == *" $package "* ]] || fail "Depends lacks $package, which holds $soname"
done
# The PDF pages' font is read at run time, not linked.
[[ "$depends_names" == *" fonts-dejavu-core "* ]] || fail "Depends lacks fonts-dejavu-core, the PDF font"
IFS=',' read -r -a groups <<<"$depends"
for group in "${groups[@]}"; do
  satisfied=""
  IFS='|' read -r -a alternatives <<<"$group"
  for alternative in "${alternatives[@]}"; do
    read -r name op wanted <<<"$(sed -E 's/[()]/ /g' <<<"$alternative")"
    status=$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null) || continue
    [[ "$status" == "install ok installed "* ]] || continue
    if [ -z "${op:-}" ] || dpkg --compare-versions "${status##* }" "$op" "$wanted"; then
      satisfied=yes
    fi
  done
  [ -n "$satisfied" ] || fail "Depends '$group' is not installed on this machine"
done

# lintian: no errors; what else it says is shown.
lintian --fail-on error --display-info "$deb" >"$tmp/lintian.out" 2>&1 ||
  fail "lintian finds errors (exit status $?)"
echo "lintian:"
grep -v '^running with root privileges' "$tmp/lintian.out" || echo "  nothing to report"

# A fresh root, with a dpkg database of its own and nothing installed: the
# libraries come from this machine, as they would from apt.
dpkg --root="$root" --log="$tmp/dpkg.log" --force-not-root --force-depends -i "$deb" >"$tmp/dpkg.out" 2>&1 ||
  { cat "$tmp/dpkg.out"; fail "dpkg -i into a fresh root ends with $?"; }
[ "$(dpkg --root="$root" -s cadenzo 2>/dev/null | sed -n 's/^Status: //p')" = "install ok installed" ] ||
  fail "dpkg --root does not show cadenzo installed"
check_installed "$root/usr/bin/cadenzo" "$root/usr/share/man/man1/cadenzo.1.gz" "$version"
cmp -s "$root/usr/bin/cadenzo" "$bin" || fail "dpkg installed another /usr/bin/cadenzo than the package holds"
dpkg --root="$root" --log="$tmp/dpkg.log" --force-not-root -r cadenzo >"$tmp/dpkg.out" 2>&1 ||
  { cat "$tmp/dpkg.out"; fail "dpkg -r from the fresh root ends with $?"; }
[ ! -e "$root/usr" ] || fail "dpkg -r leaves behind: $(cd "$root" && find usr)"

# For real, on a throwaway CI machine only.
if [ "$(id -u)" != 0 ] || [ "${CI:-}" != true ]; then
  echo "SKIP: the real install with apt-get: it runs only as root with CI=true (a throwaway CI machine)"
elif dpkg-query -W -f='${Status}' cadenzo 2>/dev/null | grep -q 'ok installed'; then
  echo "SKIP: the real install with apt-get: a cadenzo package is installed here already, and is left alone"
else
  export DEBIAN_FRONTEND=noninteractive
  remove() { apt-get remove --purge -y -qq cadenzo >/dev/null 2>&1; }
  trap 'remove; cleanup' EXIT
  if apt-get install -y -qq --no-install-recommends "$deb" >"$tmp/apt.log" 2>&1; then
    page=/usr/share/man/man1/cadenzo.1.gz
    if [ ! -e "$page" ] && grep -qs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
      # Slim container images tell dpkg to leave out every man page.
      echo "NOTE: dpkg here leaves out /usr/share/man (path-exclude): man cadenzo not tried"
      page=$tmp/contents/usr/share/man/man1/cadenzo.1.gz
    fi
    check_installed /usr/bin/cadenzo "$page" "$version"
    if [ "$page" = /usr/share/man/man1/cadenzo.1.gz ]; then
      found=$(man -w cadenzo 2>&1) || fail "man -w cadenzo finds nothing after the install: $found"
    fi
    remove || fail "apt-get remove cadenzo fails"
    [ ! -e /usr/bin/cadenzo ] || fail "apt-get remove leaves /usr/bin/cadenzo"
    echo "the real install with apt-get: installed, ran, removed"
  else
    cat "$tmp/apt.log"
    fail "apt-get install $deb fails"
  fi
fi
finish
