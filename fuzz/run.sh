#!/usr/bin/env bash
# Runs the libFuzzer harness for SECONDS, seeded with the demo animations that
# the build writes beside the binary and, where they are, the shared sample
# files, keeping its corpus beside the binary. Fails if it finds a crash, a
# leak, a timeout or a sanitizer report.
#   usage: fuzz/run.sh BINARY SECONDS
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BINARY SECONDS" >&2
  exit 2
fi
bin=$(realpath "$1")
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
samples=${KAVREL_SHARED_DIR:-$root/../shared}/samples
work=$(dirname "$bin")/fuzz-work
mkdir -p "$work/corpus" "$work/artifacts" "$work/own-seeds"
rm -f "$work"/artifacts/*
for demo in demo.flc demo.fli; do
  [ -f "$(dirname "$bin")/$demo" ] || { echo "fuzz: no $(dirname "$bin")/$demo (build kavrel-demo-files)" >&2; exit 1; }
  cp "$(dirname "$bin")/$demo" "$work/own-seeds/"
done
seeds=("$work/own-seeds")
if [ -d "$samples" ]; then
  seeds+=("$samples")
else
  echo "fuzz: no sample folder $samples: seeded with the demo animations only"
fi

log=$work/last-run.log
echo "fuzz: $bin for ${seconds}s, seeds ${seeds[*]}, corpus $work/corpus"
set +e
"$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=131072 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "${seeds[@]}" >"$log" 2>&1
rc=$?
set -e
tail -n 15 "$log"; echo
found=$(find "$work/artifacts" -type f | wc -l)
if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
  echo "fuzz: FAILED (exit $rc, $found artifact(s) in $work/artifacts; log $log)" >&2
  exit 1
fi
echo "fuzz: no crash in ${seconds}s"
