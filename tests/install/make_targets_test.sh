#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Which make targets set up packages (scripts/setup.sh) and which only build
# and copy, read from what make would run (make -n).
#   make_targets_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
failures=0

# target [VAR=VALUE...] | whether setup.sh runs | its argument's pattern
cases=(
  "install PREFIX=/nonexistent|no|"
  "uninstall|no|"
  "deb|no|"
  "run|yes|setup\.sh *$"
  "test|yes|setup\.sh --test"
  "deps|yes|setup\.sh *$"
  "deps FOR=test|yes|setup\.sh --test"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args sets pattern <<<"$c"
  # shellcheck disable=SC2086 # the target and its variables are words
  out=$(make -n --no-print-directory -C "$source_dir" BUILD=/nonexistent-build $args 2>&1)
  setup_lines=$(grep -E 'scripts/setup\.sh' <<<"$out")
  if [ "$sets" = no ] && [ -n "$setup_lines" ]; then
    echo "FAIL: make $args runs the set-up: $setup_lines"
    failures=$((failures + 1))
  elif [ "$sets" = yes ] && ! grep -Eq -- "$pattern" <<<"$setup_lines"; then
    echo "FAIL: make $args: no set-up matching /$pattern/ in:"
    sed 's/^/    /' <<<"$out" | head -20
    failures=$((failures + 1))
  fi
done
# The set-up alone: deps builds nothing.
if make -n -C "$source_dir" deps | grep -q cmake; then
  echo "FAIL: make deps builds"
  failures=$((failures + 1))
fi
echo "make targets: ${#cases[@]} cases, $failures failed"
[ "$failures" -eq 0 ]
