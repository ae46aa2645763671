#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# flictool check with one worker and with JOBS workers (default: the number of
# processors) on 1000 copies of ../shared/samples/2422.flc and 1000 copies of
# ../shared/bench/flc640.flc (hard links in a temporary directory, read into
# the page cache first). ROUNDS rounds (default 5), the runs interleaved
# within each round; each figure is the median of the rounds, with the
# fastest and slowest beside it. The ratio is the -j 1 time over the
# -j JOBS time, taken round by round.
#
# "decoding" is what the check's own decoding of one file costs:
# `flictool bench FILE` (us per frame) times the frames the check plays
# (frame_count + 1); "over" is the -j 1 time per file less that.
#
# BASE=path/to/another/flictool times that program too, in the same rounds.
# SMALL=FILE and LARGE=FILE take other files for the two sets.
#   usage: scripts/bench-check.sh [FLICTOOL]   (default: build/flictool)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${KAVREL_SHARED_DIR:-$root/../shared}
flictool=$(realpath "${1:-$root/build/flictool}")
rounds=${ROUNDS:-5}
jobs=${JOBS:-$(nproc)}
count=${COUNT:-1000}
base=${BASE:+$(realpath "$BASE")}
[ -x "$flictool" ] || { echo "bench-check: no flictool at $flictool (build it first)" >&2; exit 1; }
small=${SMALL:-$shared/samples/2422.flc}
large=${LARGE:-$shared/bench/flc640.flc}
for f in "$small" "$large"; do
  [ -f "$f" ] || { echo "bench-check: no $f" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sets=(small large)
declare -A src=([small]=$small [large]=$large)
for s in "${sets[@]}"; do
  mkdir "$work/$s"
  cp "${src[$s]}" "$work/$s.flc"
  for i in $(seq -w 1 "$count"); do ln "$work/$s.flc" "$work/$s/c$i.flc"; done
  cat "$work/$s.flc" >/dev/null
done

# Seconds of one run of check, with bash's own clock (no process for timing).
run() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN{printf "%.6f", b - a}'
}

configs=("new 1" "new $jobs")
[ -n "$base" ] && configs+=("base 1" "base $jobs")
declare -A times
for _ in $(seq "$rounds"); do
  for s in "${sets[@]}"; do
    for c in "${configs[@]}"; do
      read -r who j <<<"$c"
      prog=$flictool
      [ "$who" = base ] && prog=$base
      times["$s $c"]+="$(run "$prog" check -j "$j" "$work/$s") "
    done
  done
done

# median, min and max of a list of numbers
stats() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END{m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%.4f %.4f %.4f", m, v[1], v[NR]}'; }
# the per-round ratios of two lists
ratios() { paste <(tr ' ' '\n' <<<"$1" | grep .) <(tr ' ' '\n' <<<"$2" | grep .) | awk '{printf "%f ", $1 / $2}'; }

echo "flictool check, $count files a set, $rounds rounds interleaved: median s (fastest - slowest)"
printf '%-20s %-28s %-28s %-22s %9s %9s %9s\n' set "-j 1" "-j $jobs" "ratio -j 1 / -j $jobs" "us/file" decoding over
for s in "${sets[@]}"; do
  # awk reads to the end: leaving early would break flictool's pipe under pipefail.
  frames=$("$flictool" info "${src[$s]}" | awk '$1 == "frames" && !n {print $2; n = 1}')
  us=$("$flictool" bench "${src[$s]}" | tail -1 | awk '{print $3}')
  for who in new ${base:+base}; do
    one=${times["$s $who 1"]}
    many=${times["$s $who $jobs"]}
    read -r m1 lo1 hi1 <<<"$(stats <<<"$one")"
    read -r mn lon hin <<<"$(stats <<<"$many")"
    read -r mr lor hir <<<"$(ratios "$one" "$many" | stats)"
    per=$(awk -v t="$m1" -v n="$count" 'BEGIN{printf "%.1f", t * 1e6 / n}')
    dec=$(awk -v u="$us" -v f="$frames" 'BEGIN{printf "%.1f", u * (f + 1)}')
    label="$(basename "${src[$s]}") ($who)"
    printf '%-20s %-28s %-28s %-22s %9s %9s %9s\n' "$label" "$m1 ($lo1 - $hi1)" "$mn ($lon - $hin)" \
      "$(printf '%.2fx (%.2f - %.2f)' "$mr" "$lor" "$hir")" "$per" "$dec" \
      "$(awk -v a="$per" -v b="$dec" 'BEGIN{printf "%.1f", a - b}')"
  done
done
echo "processors: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
