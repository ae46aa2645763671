#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs each libFuzzer harness of BUILD (a -DKAVREL_FUZZ=ON tree) for SECONDS,
# keeping its corpus in BUILD/fuzz-work/NAME. Fails if one finds a crash, a
# leak, a timeout or a sanitizer report; the others still run.
#   flic  the decoder and the check, seeded with the demo animations that the
#         build writes, fuzz_flic_seeds's files (with sound, hi-colour) and, where they
#         are, the shared sample files
#   pack  pack's readers and encoder, seeded with fuzz_pack_seeds's own files,
#         GIFs of the first 3 frames of the demo animations (flictool frames,
#         pack and gif) and the folder that flictool unpack makes of demo.flc
#   usage: fuzz/run.sh BUILD SECONDS [flic|pack]...
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD SECONDS [flic|pack]..." >&2
  exit 2
fi
build=$(realpath "$1")
seconds=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(flic pack)
root=$(cd "$(dirname "$0")/.." && pwd)
samples=${KAVREL_SHARED_DIR:-$root/../shared}/samples

need() {
  [ -e "$build/$1" ] || { echo "fuzz: no $build/$1 (build $2)" >&2; exit 1; }
}

# Seeds for one target into "$work/own-seeds"; the seed folders in ${seeds[@]}.
seed_flic() {
  for demo in demo.flc demo.fli; do
    need $demo kavrel-demo-files
    cp "$build/$demo" "$work/own-seeds/"
  done
  need fuzz_flic_seeds fuzz_flic_seeds
  "$build/fuzz_flic_seeds" "$work/own-seeds"
  seeds=("$work/own-seeds")
  if [ -d "$samples" ]; then
    seeds+=("$samples")
  else
    echo "fuzz: no sample folder $samples: seeded with the demo animations only"
  fi
}

seed_pack() {
  need flictool flictool
  need fuzz_pack_seeds fuzz_pack_seeds
  local gifs=() demo
  rm -rf "$work/unpacked" "$work/demo"
  "$build/flictool" unpack "$build/demo.flc" "$work/unpacked" >/dev/null
  for demo in demo.flc demo.fli; do
    "$build/flictool" frames "$build/$demo" "$work/demo/$demo" 3 >/dev/null
    "$build/flictool" pack "$work/demo/$demo" "$work/demo/3-$demo" >/dev/null
    "$build/flictool" gif "$work/demo/3-$demo" "$work/demo/3-$demo.gif" >/dev/null
    gifs+=("$work/demo/3-$demo.gif")
  done
  "$build/fuzz_pack_seeds" "$work/own-seeds" "$work/unpacked" "${gifs[@]}"
  seeds=("$work/own-seeds")
  options+=(-dict="$root/fuzz/pack.dict")
  # The harness's folders; what a crash leaves of them stays in here.
  rm -rf "$work/tmp"
  mkdir -p "$work/tmp"
  export TMPDIR=$work/tmp
}

failed=0
for target in "${targets[@]}"; do
  bin=$build/fuzz_$target
  need fuzz_$target fuzz_$target
  work=$build/fuzz-work/$target
  mkdir -p "$work/corpus" "$work/artifacts" "$work/own-seeds"
  rm -f "$work"/artifacts/*
  seeds=()
  options=()
  (
    "seed_$target"
    log=$work/last-run.log
    echo "fuzz: $bin for ${seconds}s, seeds ${seeds[*]}, corpus $work/corpus"
    # Standard error closed for the harness (pack's readers say one line for
    # each input they refuse); libFuzzer and the sanitizers report through
    # their own copy of it.
    set +e
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -max_len=131072 -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      ${options[@]+"${options[@]}"} "$work/corpus" "${seeds[@]}" >"$log" 2>&1
    rc=$?
    set -e
    tail -n 15 "$log"; echo
    found=$(find "$work/artifacts" -type f | wc -l)
    if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
      echo "fuzz: $target FAILED (exit $rc, $found artifact(s) in $work/artifacts; log $log)" >&2
      exit 1
    fi
    echo "fuzz: $target: no crash in ${seconds}s"
  ) || failed=1
done
exit $failed
