#!/usr/bin/env bash
# Puts the licence line "SPDX-License-Identifier: MIT" at the top of every
# source file of the project, in the file's own comment syntax: after a "#!"
# or zsh's "#compdef" first line, after an HTML page's doctype. A file that
# has it in its first three lines is left as it is, so running it again
# changes nothing.
#   scripts/spdx.sh [DIR]           adds the line where it is missing
#   scripts/spdx.sh --check [DIR]   lists the files without it; exit 1 if any
# DIR is the source tree (default: the one this script is in). The files
# are those git tracks or would track (build trees, node_modules and other
# ignored files never count); the samples, fixtures, JSON, Markdown and other
# data files carry no line.
set -euo pipefail

check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

tag="SPDX-License-Identifier: MIT"

# The comment that carries the line in file $1, or nothing for a file that
# is no source file.
comment_for() {
  case "$1" in
    fuzz/finds/* | */fixtures/*) ;;  # inputs, kept byte for byte
    *.cpp | *.cc | *.c | *.h | *.hpp | *.js | *.mjs | *.cjs) echo "// $tag" ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.bash | *.zsh | *.py | Makefile | */Makefile | \
      debian/rules | .ci/run) echo "# $tag" ;;
    *.html) echo "<!-- $tag -->" ;;
    *.[1-8] | *.[1-8].in) echo ".\\\" $tag" ;;
    *)
      # A script without an extension, known by its first line.
      if head -n 1 -- "$1" | grep -Eq '^#!.*(sh|bash|python3?)( |$)'; then echo "# $tag"; fi
      ;;
  esac
}

# The line after which the licence line goes: 1 after a first line that must
# stay first, else 0.
insert_after() {
  local first
  first=$(head -n 1 -- "$1")
  case "$first" in
    '#!'* | '#compdef'* | '<!DOCTYPE'* | '<!doctype'*) echo 1 ;;
    *) echo 0 ;;
  esac
}

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list() { git ls-files -z --cached --others --exclude-standard; }
else
  list() { find . -path ./.git -prune -o -path './build*' -prune -o -name node_modules -prune -o -type f -printf '%P\0'; }
fi

missing=0
while IFS= read -r -d '' f; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  line=$(comment_for "$f")
  [ -n "$line" ] || continue
  head -n 3 -- "$f" | grep -qF "$tag" && continue
  if [ "$check" = 1 ]; then
    echo "no licence line: $f"
    missing=$((missing + 1))
    continue
  fi
  after=$(insert_after "$f")
  tmp=$(mktemp "$f.spdx.XXXXXX")
  SPDX_LINE=$line awk -v after="$after" 'NR == after + 1 { print ENVIRON["SPDX_LINE"] } { print }
    END { if (NR < after + 1) print ENVIRON["SPDX_LINE"] }' "$f" >"$tmp"
  chmod --reference="$f" "$tmp"
  mv -- "$tmp" "$f"
  echo "added: $f"
done < <(list)

if [ "$check" = 1 ] && [ "$missing" -gt 0 ]; then
  echo "$missing source files without the line '$tag' (bash scripts/spdx.sh adds it)"
  exit 1
fi
exit 0
