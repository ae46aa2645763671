#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Decode speed of flictool against two widely used decoders on the four timing
# files, as one table: microseconds per frame, the ratio of flictool's time to
# the faster peer's (below 1: flictool is faster), and flictool's peak RSS.
#   usage: scripts/bench-decoder.sh [FLICTOOL]   (default: build/flictool)
# The peers need the Debian packages ffmpeg and python3-pil; the RSS column time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${KAVREL_SHARED_DIR:-$root/../shared}
flictool=$(realpath "${1:-$root/build/flictool}")
[ -x "$flictool" ] || { echo "bench-decoder: no flictool at $flictool (build it first)" >&2; exit 1; }
files=("$shared/bench/flc640.flc" "$shared/bench/fli320.fli" "$shared/samples/a.fli" "$shared/samples/2422.flc")

# flictool bench's us/frame and its peak resident set size in KiB, measured by
# GNU time (Debian package time), which runs flictool from a small process.
ours() {
  local out rss=n/a
  if [ -x /usr/bin/time ]; then
    out=$(/usr/bin/time -f 'rss %M' "$flictool" bench "$1" 2>&1)
    rss=$(awk '/^rss /{print $2}' <<<"$out")
  else
    out=$("$flictool" bench "$1")
  fi
  echo "$(grep ' us/frame$' <<<"$out" | tail -n 1 | awk '{print $3}')" "$rss"
}

peers=$(bash "$shared/bench/peers.sh" "${files[@]}")
printf '%-12s %12s %12s %12s %14s %12s\n' file flictool ffmpeg pillow "vs faster" "peak RSS"
printf '%-12s %12s %12s %12s %14s %12s\n' "" us/frame us/frame us/frame peer KiB
for f in "${files[@]}"; do
  read -r us rss < <(ours "$f")
  line=$(grep -F "$f"$'\t' <<<"$peers" || true)
  ff=$(sed -n 's/.*ffmpeg \([^ ]*\) us\/frame.*/\1/p' <<<"$line")
  pil=$(sed -n 's/.*pillow \([^ ]*\) us\/frame.*/\1/p' <<<"$line")
  ratio=$(awk -v o="$us" -v a="${ff:-n/a}" -v b="${pil:-n/a}" 'BEGIN{
    best = ""; if (a+0 > 0) best = a+0; if (b+0 > 0 && (best == "" || b+0 < best)) best = b+0;
    if (best == "") print "n/a"; else printf "%.3f", o / best }')
  printf '%-12s %12s %12s %12s %14s %12s\n' "$(basename "$f")" "$us" "${ff:-n/a}" "${pil:-n/a}" "$ratio" "$rss"
done
