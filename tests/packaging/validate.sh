#!/usr/bin/env bash
# Runs a desktop file checker over the given files; exit 77 (skipped) when the checker is not installed.
# Usage: validate.sh desktop|metainfo|man FILE...
set -uo pipefail
kind=$1
shift
case "$kind" in
  desktop) tool=desktop-file-validate ;;
  metainfo) tool=appstreamcli ;;
  man) tool=groff ;;
  *) echo "validate.sh: unknown kind $kind" >&2; exit 2 ;;
esac
if ! command -v "$tool" >/dev/null; then
  echo "SKIPPED: $tool is not installed (scripts/setup installs it)"
  exit 77
fi
status=0
for file in "$@"; do
  case "$kind" in
    desktop) out=$(desktop-file-validate "$file" 2>&1) || status=1 ;;
    # Pedantic notes are advice only; warnings and errors fail.
    metainfo) out=$(appstreamcli validate --no-net --explain "$file" 2>&1) || status=1 ;;
    man)
      out=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$file" 2>&1)
      [[ -z "$out" ]] || status=1
      ;;
  esac
  [[ -n "$out" ]] && echo "$file: $out"
done
exit $status
