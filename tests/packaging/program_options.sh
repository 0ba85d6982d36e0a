#!/usr/bin/env bash
# The program's options answer without a display and without another copy; an unknown option is refused and
# never taken as a feed address. Usage: program_options.sh FEEDWARDEN WORK-DIR
set -uo pipefail
program=$1
work=$2
mkdir -p "$work"
# No display, no platform: anything that reached the window system would fail here.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM FEEDWARDEN_HOME="$work/home" \
  XDG_RUNTIME_DIR="$work" "$program" "$@" >"$work/out" 2>"$work/err"; echo $?; }
fail=0
check() {  # name, expected status, expected first line of standard output ('' for none), stderr pattern
  local name=$1 want=$2 first=$3 errPattern=$4 status
  shift 4
  status=$(run "$@")
  local got
  got=$(head -n1 "$work/out")
  local errOk=1
  if [[ -n "$errPattern" ]] && ! grep -q -- "$errPattern" "$work/err"; then errOk=0; fi
  if [[ "$status" != "$want" || "$got" != "$first" || $errOk == 0 ]]; then
    echo "$name: status $status (want $want), first line '$got' (want '$first'), stderr: $(cat "$work/err")"
    fail=1
  fi
}
check help 0 "Usage: feedwarden [FEED-ADDRESS]" "" --help
check shortHelp 0 "Usage: feedwarden [FEED-ADDRESS]" "" -h
check helpBeforeAnAddress 0 "Usage: feedwarden [FEED-ADDRESS]" "" --help https://a.example/rss
check version 0 "Feedwarden 2.10" "" --version
check unknown 2 "" "unknown option --add" --add https://a.example/rss
if [[ -e "$work/home" ]]; then
  echo "an option created the home folder"
  fail=1
fi
exit $fail
