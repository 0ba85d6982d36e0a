#!/usr/bin/env bash
# Installs the build into an empty folder and checks what a desktop finds there (and nothing else); then runs
# the installed program's --version and checks that the launcher names the installed program and icon.
# Usage: install_layout.sh BUILD-DIR WORK-DIR
set -euo pipefail
build=$1
prefix=$2/prefix
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

missing=0
expect() {
  if [[ ! -e "$prefix/$1" ]]; then
    echo "missing after install: $1"
    missing=1
  fi
}
expect bin/feedwarden
expect bin/feedwarden-scan
expect share/feedwarden/feedwarden.conf
expect share/feedwarden/commonwords.dat
expect share/feedwarden/translations/feedwarden.ts
expect share/applications/org.feedwarden.Feedwarden.desktop
expect share/metainfo/org.feedwarden.Feedwarden.metainfo.xml
expect share/man/man1/feedwarden.1
expect share/man/man1/feedwarden-scan.1
expect share/doc/feedwarden/README.md
expect share/doc/feedwarden/LICENSE
expect share/doc/feedwarden/copyright
expect share/icons/hicolor/scalable/apps/feedwarden.svg
for size in 16 22 24 32 48 64 128 256; do
  png=share/icons/hicolor/${size}x${size}/apps/feedwarden.png
  expect "$png"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  if [[ -e "$prefix/$png" ]]; then
    read -r w h < <(od -An -tu1 -j16 -N8 "$prefix/$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    if [[ "$w" != "$size" || "$h" != "$size" ]]; then
      echo "$png is ${w}x${h}"
      missing=1
    fi
  fi
done
# Nothing of the build's own (tests, benchmarks, libraries, headers) belongs in the installation.
unexpected=$(cd "$prefix" && find . -type f | grep -v -E '^\./(bin/feedwarden(-scan)?|share/(feedwarden|applications|metainfo|man/man1|icons/hicolor|doc/feedwarden)/.*)$' || true)
if [[ -n "$unexpected" ]]; then
  echo "unexpected files installed: $unexpected"
  missing=1
fi
[[ $missing == 0 ]] || exit 1

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/feedwarden" --version)
[[ "$version" == "Feedwarden "* ]] || { echo "installed feedwarden --version said: $version"; exit 1; }
# The launcher names the program and the icon that were installed.
grep -qx 'Exec=feedwarden %u' "$prefix/share/applications/org.feedwarden.Feedwarden.desktop"
grep -qx 'Icon=feedwarden' "$prefix/share/applications/org.feedwarden.Feedwarden.desktop"
echo "installed layout is complete"
