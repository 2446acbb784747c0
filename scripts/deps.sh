#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when
# any is missing. Safe to run again: with everything present it does nothing.
set -eu
packages=(
  cmake g++ make pkg-config git
  clang-format                    # the formatting check
  libsqlite3-dev sqlite3          # data and key files; the shell is the benchmarks' yardstick
  libncurses-dev ncurses-base     # the terminal
  libcli11-dev                    # the companion commands' command line
  libcairo2-dev fonts-dejavu-core # PDF printouts: cairo's PDF surface, DejaVu Sans Mono; the summary's chart
  poppler-utils                   # their tests: pdftoppm, pdfinfo, pdffonts
  libexpat1-dev                   # import-rides: GPX and TCX; the summary's test reads its SVG chart
  gpsbabel                        # the rides import benchmark's yardstick (FIT to GPX)
  libcsv-dev                      # reading CSV for cadenzo import
  zlib1g-dev libarchive-dev       # import-rides: gzipped files and zip exports
  unzip                           # the export benchmark's yardstick (unzip -p)
  libgtest-dev libgmock-dev       # unit tests
  tmux                            # end-to-end tests in a real terminal
  xvfb xterm xdotool              # end-to-end tests in a real xterm: X server, terminal, keys
  xfonts-base                     # the fixed fonts that xterm draws with (its ISO 10646 "fixed" too)
  clang libclang-rt-14-dev        # the key decoder's fuzzer (libFuzzer)
  procps                          # ps, for the end-to-end tests
  man-db groff-base               # the man page: man -l, lexgrog, groff's warnings
  dpkg-dev lintian                # the Debian package: dpkg-shlibdeps for its Depends, its check
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
