#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/spdx.sh: on a small tree of one file of each kind, where the
# licence line goes in each comment syntax, that a second run changes
# nothing and that data files stay as they were; then that every source
# file of the project has it.
#   spdx_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
script=$source_dir/scripts/spdx.sh
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# name | its lines before (\n between) | its first lines after
cases=(
  'a/b.cpp|#include <x>|// SPDX-License-Identifier: MIT\n#include <x>'
  'a/b.h|#pragma once|// SPDX-License-Identifier: MIT\n#pragma once'
  'web/p.mjs|export {};|// SPDX-License-Identifier: MIT\nexport {};'
  'CMakeLists.txt|project(x)|# SPDX-License-Identifier: MIT\nproject(x)'
  'cmake/x.cmake|set(a 1)|# SPDX-License-Identifier: MIT\nset(a 1)'
  'Makefile|all:|# SPDX-License-Identifier: MIT\nall:'
  'run.sh|#!/bin/sh\necho hi|#!/bin/sh\n# SPDX-License-Identifier: MIT\necho hi'
  'tool|#!/usr/bin/env python3\nprint(1)|#!/usr/bin/env python3\n# SPDX-License-Identifier: MIT\nprint(1)'
  'c/_x.zsh|#compdef x\n_x() {}|#compdef x\n# SPDX-License-Identifier: MIT\n_x() {}'
  'page.html|<!doctype html>\n<html>|<!doctype html>\n<!-- SPDX-License-Identifier: MIT -->\n<html>'
  'man/x.1.in|.TH X 1|.\\" SPDX-License-Identifier: MIT\n.TH X 1'
  'only.sh|#!/bin/sh|#!/bin/sh\n# SPDX-License-Identifier: MIT'
  'has.cpp|// SPDX-License-Identifier: MIT\nint x;|// SPDX-License-Identifier: MIT\nint x;'
  # Data: no line.
  'notes.md|# Title|# Title'
  'data.json|{}|{}'
  'fuzz/finds/x|#!/bin/sh as bytes|#!/bin/sh as bytes'
#!sh-like bytes|#!sh-like bytes|#!sh-like bytes'
)
for c in "${cases[@]}"; do
  IFS='|' read -r name before _ <<<"$c"
  mkdir -p "$tree/$(dirname "$name")"
  printf '%b\n' "$before" >"$tree/$name"
done
chmod 755 "$tree/run.sh"

bash "$script" --check "$tree" >/dev/null && fail "--check passed a tree without the lines"
bash "$script" "$tree" >/dev/null || fail "the first run failed"
for c in "${cases[@]}"; do
  IFS='|' read -r name _ after <<<"$c"
  expected=$(printf '%b' "$after")
  got=$(head -n "$(printf '%b\n' "$after" | wc -l)" "$tree/$name")
  [ "$got" = "$expected" ] || fail "$name starts with '$got', not '$expected'"
done
[ -x "$tree/run.sh" ] || fail "run.sh lost its mode"
sums=$(cd "$tree" && find . -type f -exec md5sum {} + | sort)
[ -z "$(bash "$script" "$tree")" ] || fail "the second run changed files"
[ "$sums" = "$(cd "$tree" && find . -type f -exec md5sum {} + | sort)" ] || fail "the second run changed bytes"
bash "$script" --check "$tree" >/dev/null || fail "--check failed after the run"

# The project itself.
bash "$script" --check "$source_dir" || fail "source files without the licence line"

echo "spdx: ${#cases[@]} kinds of file and the project, $failures failed"
[ "$failures" -eq 0 ]
