#!/usr/bin/env bash
# flictool check with 1 and with 8 files at a time, in one run: on the damaged
# files of ../shared/samples/bad, and on 300 copies of ../shared/bench/fli320.fli
# in a temporary directory. Each figure is the best of REPEAT runs (default 3)
# of wall-clock time; the speed-up is the -j 1 time over the -j 8 time.
#   usage: scripts/bench-check.sh [FLICTOOL]   (default: build/flictool)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${KAVREL_SHARED_DIR:-$root/../shared}
flictool=$(realpath "${1:-$root/build/flictool}")
repeat=${REPEAT:-3}
[ -x "$flictool" ] || { echo "bench-check: no flictool at $flictool (build it first)" >&2; exit 1; }

copies=$(mktemp -d)
trap 'rm -rf "$copies"' EXIT
for i in $(seq -w 1 300); do cp "$shared/bench/fli320.fli" "$copies/fli320-$i.fli"; done
cat "$copies"/*.fli >/dev/null  # into the page cache before timing

# Best wall-clock seconds of `repeat` runs of check on $2 with -j $1.
best() {
  local jobs=$1 path=$2 t best=""
  for _ in $(seq "$repeat"); do
    local t0 t1
    t0=$(date +%s.%N)
    "$flictool" check -j "$jobs" "$path" >/dev/null 2>&1 || true
    t1=$(date +%s.%N)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.3f", b - a}')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a < b)}'; then best=$t; fi
  done
  echo "$best"
}

printf '%-28s %6s %10s %10s %9s\n' files count "-j 1 s" "-j 8 s" speed-up
for set in bad copies; do
  if [ "$set" = bad ]; then path=$shared/samples/bad; label="samples/bad"; else path=$copies; label="300 x fli320.fli"; fi
  n=$(find "$path" -type f \( -iname '*.fli' -o -iname '*.flc' \) | wc -l)
  one=$(best 1 "$path")
  eight=$(best 8 "$path")
  printf '%-28s %6d %10s %10s %8.2fx\n' "$label" "$n" "$one" "$eight" "$(awk -v a="$one" -v b="$eight" 'BEGIN{print a / b}')"
done
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
