#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# flictool webp and gif against the peers, timed in one run: `img2webp
# -lossless` (its defaults) on PNG frames of the same exact pictures, made
# beforehand and not counted, and ffmpeg's GIF in one pass (its defaults, lossy).
# ROUNDS rounds (default 5), each running every job once in turn, so that the
# machine's load falls on all alike; per job the median wall-clock time and
# the spread (fastest - slowest), the output bytes, and the ratio of medians.
# Then the sizes of every sample and timing file as GIF and WebP, beside
# ffmpeg's GIF and gifsicle -O3 run on ours.
#   usage: scripts/bench-convert.sh [FLICTOOL]   (default: build/flictool)
#   ROUNDS=N; BEST=1 also times `webp --best`; BASELINE=OTHER_FLICTOOL also
#   times that one's gif (an older build, say); SIZES=0 leaves out the size table
# Needs the Debian packages ffmpeg, webp (img2webp) and gifsicle.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shared=${KAVREL_SHARED_DIR:-$root/../shared}
flictool=$(realpath "${1:-$root/build/flictool}")
rounds=${ROUNDS:-5}
[ -x "$flictool" ] || { echo "bench-convert: no flictool at $flictool (build it first)" >&2; exit 1; }
for tool in ffmpeg img2webp gifsicle; do
  command -v $tool >/dev/null || { echo "bench-convert: needs $tool (apt-get install ffmpeg webp gifsicle)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

files=()
for f in "$shared"/samples/a.fli "$shared"/samples/2422.flc "$shared"/bench/fli320.fli "$shared"/bench/flc640.flc; do
  [ -f "$f" ] && files+=("$f")
done
[ ${#files[@]} -gt 0 ] || { echo "bench-convert: no sample files under $shared" >&2; exit 1; }

# Bytes; a tool that wrote nothing or an empty file says so.
size() {
  if [ -s "$1" ]; then stat -c %s "$1"; elif [ -e "$1" ]; then echo "empty file"; else echo "no file"; fi
}
# Appends the seconds a command takes to the file $1.
timed() {
  local log=$1 start end
  shift
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }' >>"$log"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.3f", a / b; else print "-" }'; }
# A table's head after an empty line: the column names, the rule under them.
table() {
  local names="|" rule="|" c
  for c in "$@"; do names+=" $c |"; rule+="---|"; done
  printf '\n%s\n%s\n' "$names" "$rule"
}
# "median spread" of the numbers in a file.
stats() {
  sort -g "$1" | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f\n", m, v[NR] - v[1] }'
}

# The PNG frames for img2webp, each shown for the file's own frame time.
declare -A delay
for f in "${files[@]}"; do
  b=$(basename "$f")
  n=$("$flictool" info "$f" | awk '/^frames /{ print $2 }')
  speed=$("$flictool" info "$f" | awk '/^speed /{ print $2 }')
  case "$f" in
    *.fli|*.FLI) delay[$b]=$(awk -v s="$speed" 'BEGIN { d = s > 0 ? s * 1000 / 70 : 55; if (d < 20) d = 20; printf "%d", d + 0.5 }') ;;
    *) delay[$b]=$(awk -v s="$speed" 'BEGIN { d = s > 0 ? s : 55; if (d < 20) d = 20; print d }') ;;
  esac
  "$flictool" frames "$f" "$work/png-$b" "$n"
done

jobs=(webp img2webp gif ffmpeg)
[ "${BEST:-0}" = 1 ] && jobs+=(best)
[ -n "${BASELINE:-}" ] && jobs+=(baseline)
run() {  # job file
  local b
  b=$(basename "$2")
  case $1 in
    webp) timed "$work/$b.webp.t" "$flictool" webp "$2" "$work/$b.webp" ;;
    best) timed "$work/$b.best.t" "$flictool" webp --best "$2" "$work/$b.best.webp" ;;
    img2webp) timed "$work/$b.img2webp.t" img2webp -lossless -d "${delay[$b]}" "$work/png-$b"/frame-*.png -o "$work/$b.img2webp.webp" ;;
    gif) timed "$work/$b.gif.t" "$flictool" gif "$2" "$work/$b.gif" ;;
    baseline) timed "$work/$b.baseline.t" "$BASELINE" gif "$2" "$work/$b.baseline.gif" ;;
    ffmpeg) timed "$work/$b.ffmpeg.t" ffmpeg -nostdin -loglevel quiet -y -i "$2" "$work/$b.ffmpeg.gif" ;;
  esac
}
for ((r = 1; r <= rounds; r++)); do
  for f in "${files[@]}"; do
    for j in "${jobs[@]}"; do run "$j" "$f"; done
  done
done

echo "median of $rounds interleaved rounds, seconds (spread: slowest - fastest)"
table file "flictool webp" "img2webp -lossless" "webp / img2webp" "bytes webp / img2webp" \
      "flictool gif" "ffmpeg gif" "gif / ffmpeg" "bytes gif / ffmpeg"
for f in "${files[@]}"; do
  b=$(basename "$f")
  read -r wm ws < <(stats "$work/$b.webp.t")
  read -r im is < <(stats "$work/$b.img2webp.t")
  read -r gm gs < <(stats "$work/$b.gif.t")
  read -r fm fs < <(stats "$work/$b.ffmpeg.t")
  echo "| $b | $wm ($ws) | $im ($is) | $(ratio "$wm" "$im") | $(size "$work/$b.webp") / $(size "$work/$b.img2webp.webp") |" \
       "$gm ($gs) | $fm ($fs) | $(ratio "$gm" "$fm") | $(size "$work/$b.gif") / $(size "$work/$b.ffmpeg.gif") |"
done
if [ "${BEST:-0}" = 1 ]; then
  table file "flictool webp --best" bytes "against the default"
  for f in "${files[@]}"; do
    b=$(basename "$f")
    read -r bm bs < <(stats "$work/$b.best.t")
    read -r wm _ < <(stats "$work/$b.webp.t")
    echo "| $b | $bm ($bs) | $(size "$work/$b.best.webp") | $(awk -v a="$bm" -v b="$wm" 'BEGIN { printf "%.1fx the time", a / b }') |"
  done
fi

if [ -n "${BASELINE:-}" ]; then
  table file "flictool gif" "$BASELINE gif" "gif / baseline" "same bytes"
  for f in "${files[@]}"; do
    b=$(basename "$f")
    read -r gm gs < <(stats "$work/$b.gif.t")
    read -r bm bs < <(stats "$work/$b.baseline.t")
    same=no
    cmp -s "$work/$b.gif" "$work/$b.baseline.gif" && same=yes
    echo "| $b | $gm ($gs) | $bm ($bs) | $(ratio "$gm" "$bm") | $same |"
  done
fi

[ "${SIZES:-1}" = 1 ] || exit 0
table file "our GIF" "ffmpeg GIF" "gifsicle -O3 of ours" "ours / gifsicle" "our WebP" "WebP / our GIF"
for f in "$shared"/samples/*.fli "$shared"/samples/*.flc "$shared"/bench/*.fli "$shared"/bench/*.flc; do
  [ -f "$f" ] || continue
  b=$(basename "$f")
  "$flictool" gif "$f" "$work/s-$b.gif"
  "$flictool" webp "$f" "$work/s-$b.webp"
  ffmpeg -nostdin -loglevel quiet -y -i "$f" "$work/s-$b.ffmpeg.gif" || true
  gifsicle -O3 "$work/s-$b.gif" -o "$work/s-$b.O3.gif"
  ours=$(size "$work/s-$b.gif")
  o3=$(size "$work/s-$b.O3.gif")
  webp=$(size "$work/s-$b.webp")
  echo "| $b | $ours | $(size "$work/s-$b.ffmpeg.gif") | $o3 | $(ratio "$ours" "$o3") | $webp | $(ratio "$webp" "$ours") |"
done
