#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The measuring scripts on the demo animations: each runs to its end and
# prints a figure for every set and mode, and the window's figures count the
# X server's CPU beside the program's.
#   usage: bench_scripts_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
out=$(mktemp); trap 'rm -f "$out"' EXIT
fail() { echo "FAIL: $*"; cat "$out"; exit 1; }

# Both sets get their row: the check used to die after the first set.
SMALL=$build/demo.fli LARGE=$build/demo.flc COUNT=3 ROUNDS=1 \
  bash "$src/scripts/bench-check.sh" "$build/flictool" >"$out" 2>&1 || fail "bench-check.sh exited $?"
for f in demo.fli demo.flc; do
  grep -q "^$f (new) " "$out" || fail "bench-check.sh gave no row for $f"
done

if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null || ! command -v xdotool >/dev/null; then
  echo "SKIP: bench-window.sh needs Xvfb, openbox and xdotool"
  exit 0
fi
ROUNDS=1 bash "$src/scripts/bench-window.sh" "$build/demo.flc" 1 "$build/kavrel" >"$out" 2>&1 ||
  fail "bench-window.sh exited $?"
# The last two lines: program, mode, us a frame of the program, and with the X server.
tail -n 2 "$out" | awk '
  NF != 4 || $3 !~ /^[0-9.]+$/ || $4 !~ /^[0-9.]+$/ { bad = 1 }
  $4 <= $3 { bad = 1 }
  END { exit bad }' || fail "bench-window.sh did not give a figure with the X server above the program's own"
echo "bench scripts: ok"
