#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the web tests on BUILD (default build): node's packages installed by
# `npm ci` into BUILD/web-node from web/package-lock.json, then the decoder
# test in node and the element test in headless Chromium.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mkdir -p "$build/web-node"
cp "$root/web/package.json" "$root/web/package-lock.json" "$build/web-node/"
(cd "$build/web-node" && npm ci --no-audit --no-fund --loglevel=error)
export KAVREL_BUILD=$build
node --test "$root"/web/test/*.test.mjs
