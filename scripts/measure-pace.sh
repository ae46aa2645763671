#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Frames a second of the real window: kavrel plays FILE on a private Xvfb
# display, and a perf probe on ReadDIB counts the frames read in SECONDS.
# Environment such as KAVREL_SPEED=file passes through to kavrel.
#   usage: scripts/measure-pace.sh FILE [SECONDS] [KAVREL]   (default: 10, build/kavrel)
# Needs root (perf probe, Debian package linux-perf) and xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
file=$1
seconds=${2:-10}
kavrel=$(realpath "${3:-$root/build/kavrel}")
[ -x "$kavrel" ] || { echo "measure-pace: no kavrel at $kavrel (build it first)" >&2; exit 1; }

exec 3< <(Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>&1 2>/dev/null & echo "pid $!")
read -r _ xvfb <&3
read -r display <&3
event=$(perf probe -q -x "$kavrel" --add ReadDIB 2>&1 | awk '/probe_/{print $1; exit}')
event=${event:-probe_kavrel:ReadDIB}
cleanup() {
  kill "${pid:-}" "$xvfb" 2>/dev/null || true
  perf probe -q --del "$event" 2>/dev/null || true
}
trap cleanup EXIT

DISPLAY=:$display "$kavrel" "$file" 2>/dev/null &
pid=$!
sleep 1.5  # the window is up and playing
frames=$(perf stat -x, -e "$event" -p "$pid" -- sleep "$seconds" 2>&1 | awk -F, '/ReadDIB/{print $1}')
awk -v f="$frames" -v s="$seconds" -v n="$(basename "$file")" \
  'BEGIN { printf "%s: %d frames in %s s, %.2f frames a second\n", n, f, s, f / s }'
