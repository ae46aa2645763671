#!/usr/bin/env bash
# Sizes of flictool's GIF and WebP on every sample and timing file, beside
# ffmpeg's GIF with its default settings and gifsicle -O3 run on our GIF, as
# one Markdown table (bytes; the ratios are ours over gifsicle's and WebP over
# our GIF), with the time each flictool conversion took.
#   usage: scripts/bench-convert.sh [FLICTOOL]   (default: build/flictool)
# Needs the Debian packages ffmpeg and gifsicle.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${KAVREL_SHARED_DIR:-$root/../shared}
flictool=$(realpath "${1:-$root/build/flictool}")
[ -x "$flictool" ] || { echo "bench-convert: no flictool at $flictool (build it first)" >&2; exit 1; }
for tool in ffmpeg gifsicle; do
  command -v $tool >/dev/null || { echo "bench-convert: needs $tool (apt-get install $tool)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Bytes; a tool that wrote nothing or an empty file says so.
size() {
  if [ -s "$1" ]; then stat -c %s "$1"; elif [ -e "$1" ]; then echo "empty file"; else echo "no file"; fi
}
# Seconds a command takes, to two decimals.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.3f", a / b; else print "-" }'; }

echo "| file | our GIF | ffmpeg GIF | gifsicle -O3 of ours | ours / gifsicle | our WebP | WebP / our GIF | gif s | webp s |"
echo "|---|---|---|---|---|---|---|---|---|"
for f in "$shared"/samples/*.fli "$shared"/samples/*.flc "$shared"/bench/*.fli "$shared"/bench/*.flc; do
  [ -f "$f" ] || continue
  b=$(basename "$f")
  gif_s=$(seconds "$flictool" gif "$f" "$work/$b.gif")
  webp_s=$(seconds "$flictool" webp "$f" "$work/$b.webp")
  ffmpeg -nostdin -loglevel quiet -y -i "$f" "$work/$b.ffmpeg.gif" || true
  gifsicle -O3 "$work/$b.gif" -o "$work/$b.O3.gif"
  ours=$(size "$work/$b.gif")
  o3=$(size "$work/$b.O3.gif")
  webp=$(size "$work/$b.webp")
  echo "| $b | $ours | $(size "$work/$b.ffmpeg.gif") | $o3 | $(ratio "$ours" "$o3") | $webp | $(ratio "$webp" "$ours") | $gif_s | $webp_s |"
done
