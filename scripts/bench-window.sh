#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CPU time per frame of the real window playing FILE as fast as it can
# (KAVREL_TICK_MS=0), at actual size and stretched to 1280 x 960, for each
# PROGRAM given, on a virtual display (Xvfb) with openbox.
#   usage: [ROUNDS=3] [DISPLAY_NUMBER=N] scripts/bench-window.sh FILE SECONDS PROGRAM...
# Xvfb takes display :N when DISPLAY_NUMBER is set, else the first free one.
# Frames, the client's CPU and its wall time come from the line the platform
# layer prints at exit with KAVREL_DEBUG=1: the timer messages (one frame
# each), the process's CPU seconds and the wall seconds since the client size
# last changed, so the count starts once the window has its size. The X
# server's CPU is read from /proc while the program plays, as CPU a wall
# second, and counted over the client's wall time: "total" is both.
set -euo pipefail
file=$(realpath "$1"); seconds=$2; shift 2
tmp=$(mktemp -d); trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$tmp"' EXIT
if [ -n "${DISPLAY_NUMBER:-}" ]; then
  Xvfb ":$DISPLAY_NUMBER" -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null &
  xpid=$!
  echo "$DISPLAY_NUMBER" >"$tmp/display"
else
  exec 3>"$tmp/display"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 2>/dev/null &
  xpid=$!
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
fi
export DISPLAY=:$(head -n 1 "$tmp/display")
sock=/tmp/.X11-unix/X${DISPLAY#:}
for _ in $(seq 50); do [ -S "$sock" ] && break; sleep 0.1; done
[ -S "$sock" ] && kill -0 "$xpid" 2>/dev/null || { echo "bench-window: Xvfb did not start on $DISPLAY" >&2; exit 1; }
ticks=$(getconf CLK_TCK)
# The X server's CPU seconds so far (user and system).
xcpu() { awk -v t="$ticks" '{sub(/^.*\) /, ""); printf "%.3f", ($12 + $13) / t}' "/proc/$xpid/stat"; }
openbox --sm-disable >/dev/null 2>&1 &
for _ in $(seq 100); do xdotool get_desktop >/dev/null 2>&1 && break; sleep 0.1; done

height=$(od -An -tu2 -j10 -N2 "$file" | tr -d ' ')  # the picture's height

# Plays with one program in one mode; prints "frames cpu-seconds
# x-cpu-seconds client-size".
play() {
  local program=$1 mode=$2 w="" pid h x0 x1 t0 t1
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
  x0=$(xcpu) t0=$EPOCHREALTIME
  sleep "$seconds"
  x1=$(xcpu) t1=$EPOCHREALTIME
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
  # The X server's CPU a wall second while playing, over the client's span.
  awk -v xs="$(awk -v a="$x0" -v b="$x1" -v s="$t0" -v e="$t1" 'BEGIN{printf "%.6f", (b - a) / (e - s)}')" \
    '/^host: /{sub(/,$/, "", $11); printf "%s %s %.3f %s\n", $2, $5, xs * $12, $11; found = 1}
     END{ if (!found) print 0, 0, 0, "none" }' "$tmp/err"
}

# Runs alternate between the programs, ROUNDS times (default 3), so that a
# change in the machine's load falls on all of them; the table gives each
# run, then the median per program and mode.
rounds=${ROUNDS:-3}
printf '%-32s %-10s %5s %8s %8s %8s %10s %10s %10s\n' program mode round frames "CPU s" "X CPU s" \
  us/frame "total us" client
# CPU seconds over frames as us a frame.
per_frame() { awk -v c="$1" -v f="$2" 'BEGIN{ if (f > 0) printf "%.1f", c * 1e6 / f; else print "n/a" }'; }
for round in $(seq "$rounds"); do
  for program in "$@"; do
    for mode in actual stretched; do
      read -r frames cpu xs size < <(play "$program" "$mode")
      us=$(per_frame "$cpu" "$frames")
      total=$(per_frame "$(awk -v a="$cpu" -v b="$xs" 'BEGIN{print a + b}')" "$frames")
      printf '%-32s %-10s %5s %8s %8s %8s %10s %10s %10s\n' "$program" "$mode" "$round" "$frames" "$cpu" "$xs" \
        "$us" "$total" "$size"
      echo "$program $mode $us $total" >>"$tmp/runs"
    done
  done
done
echo
# The median of column COL of the runs of one program and mode.
median() {
  awk -v p="$1" -v m="$2" -v c="$3" '$1 == p && $2 == m {print $c}' "$tmp/runs" | sort -g |
    awk '{v[NR] = $1} END{ if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2];
                          else printf "%.1f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf '%-32s %-10s %16s %16s\n' program mode "median us/frame" "with X server"
for program in "$@"; do
  for mode in actual stretched; do
    printf '%-32s %-10s %16s %16s\n' "$program" "$mode" "$(median "$program" "$mode" 3)" "$(median "$program" "$mode" 4)"
  done
done
