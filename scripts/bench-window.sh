#!/usr/bin/env bash
# CPU time per frame of the real window playing FILE as fast as it can
# (KAVREL_TICK_MS=0), at actual size and stretched to 1280 x 960, for each
# PROGRAM given, on a virtual display (Xvfb) with openbox.
#   usage: [ROUNDS=3] scripts/bench-window.sh FILE SECONDS PROGRAM...
# Frames and CPU come from the line the platform layer prints at exit with
# KAVREL_DEBUG=1: the timer messages (one frame each) and the process's CPU
# seconds since the client size last changed, so the count starts once the
# window has its size. The X server's own CPU is not counted.
set -euo pipefail
file=$(realpath "$1"); seconds=$2; shift 2
tmp=$(mktemp -d); trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$tmp"' EXIT
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null &
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$tmp/display")
openbox --sm-disable >/dev/null 2>&1 &
for _ in $(seq 100); do xdotool get_desktop >/dev/null 2>&1 && break; sleep 0.1; done

height=$(od -An -tu2 -j10 -N2 "$file" | tr -d ' ')  # the picture's height

# Plays with one program in one mode; prints "frames cpu-seconds client-size".
play() {
  local program=$1 mode=$2 w="" pid h
  # Each run starts from no settings (the size mode chosen in one run would
  # be remembered into the next) and leaves the user's alone.
  rm -rf "$tmp/config"
  XDG_CONFIG_HOME="$tmp/config" KAVREL_TICK_MS=0 KAVREL_DEBUG=1 "$program" "$file" 2>"$tmp/err" &
  pid=$!
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name '^Kavrel \[' 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  sleep 1
  if [ "$mode" = stretched ]; then
    # The window is the client area and the menu bar above it.
    h=$(xdotool getwindowgeometry "$w" | awk '/Geometry/{split($2, g, "x"); print g[2]}')
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+s; sleep 0.3
    xdotool key --clearmodifiers s; sleep 0.3
    xdotool windowsize "$w" 1280 $((960 + h - height))
    sleep 1
  fi
  sleep "$seconds"
  # Closed as a user closes it, so that the program prints its line; an
  # open menu is closed first. A program still there after that is killed
  # and its run counted as none.
  for keys in alt+F4 "Escape Escape alt+F4"; do
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
    # shellcheck disable=SC2086
    xdotool key --clearmodifiers $keys >/dev/null 2>&1 || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null || break
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
  awk '/^host: /{print $2, $5, $11; found = 1} END{ if (!found) print 0, 0, "none" }' "$tmp/err"
}

# Runs alternate between the programs, ROUNDS times (default 3), so that a
# change in the machine's load falls on all of them; the table gives each
# run, then the median per program and mode.
rounds=${ROUNDS:-3}
printf '%-32s %-10s %5s %8s %8s %10s %10s\n' program mode round frames "CPU s" us/frame client
for round in $(seq "$rounds"); do
  for program in "$@"; do
    for mode in actual stretched; do
      read -r frames cpu size < <(play "$program" "$mode")
      us=$(awk -v c="$cpu" -v f="$frames" 'BEGIN{ if (f > 0) printf "%.1f", c * 1e6 / f; else print "n/a" }')
      printf '%-32s %-10s %5s %8s %8s %10s %10s\n' "$program" "$mode" "$round" "$frames" "$cpu" "$us" "$size"
      echo "$program $mode $us" >>"$tmp/runs"
    done
  done
done
echo
printf '%-32s %-10s %16s\n' program mode "median us/frame"
for program in "$@"; do
  for mode in actual stretched; do
    median=$(awk -v p="$program" -v m="$mode" '$1 == p && $2 == m {print $3}' "$tmp/runs" | sort -g |
      awk '{v[NR] = $1} END{ if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2];
                            else printf "%.1f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    printf '%-32s %-10s %16s\n' "$program" "$mode" "$median"
  done
done
