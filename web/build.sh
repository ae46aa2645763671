#!/usr/bin/env bash
# Builds BUILD/web (BUILD default build): the decoder's sources compiled to
# kavrel.wasm with Debian's emscripten, the element, its loader, the page, and
# the demo animations BUILD/demo.fli and demo.flc when the native build made them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$build/web
mkdir -p "$out"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # the optimizer's acorn
em++ -std=c++20 -O3 -Wall -Wextra -Werror -I"$root" \
  -sSTANDALONE_WASM --no-entry \
  -sMALLOC=emmalloc -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=1MB -sMAXIMUM_MEMORY=256MB \
  -sTOTAL_STACK=64KB -fno-exceptions -fno-rtti -mbulk-memory \
  "$root"/flic/*.cpp "$root"/web/src/host_web.cpp "$root"/web/src/kavrel_wasm.cpp \
  -o "$out/kavrel.wasm"
cp "$root"/web/kavrel-decoder.js "$root"/web/kavrel-player.js "$root"/web/index.html "$out/"
for f in demo.fli demo.flc; do
  if [ -f "$build/$f" ]; then cp "$build/$f" "$out/"; fi
done
echo "web: built $out"
