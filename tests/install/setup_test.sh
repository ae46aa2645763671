#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/setup.sh with dpkg-query, apt-get, id and sudo stubbed on PATH:
# which packages it counts as present, what it asks apt-get for, and how.
#   setup_test.sh SETUP_SCRIPT
set -uo pipefail
unset SKIP_SETUP  # a caller's (SKIP_SETUP=1 make test) would skip every case
setup=$1
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
failures=0

# dpkg-query -W -f=... PKG: the status listed for PKG in $stubs/status, else
# "not installed" (exit 1, as dpkg-query does for an unknown package).
cat >"$stubs/dpkg-query" <<'EOF'
#!/bin/sh
for last; do :; done
echo "dpkg-query $last" >>"$STUBS/calls"
line=$(grep "^$last=" "$STUBS/status") || exit 1
printf '%s' "${line#*=}"
EOF
cat >"$stubs/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$STUBS/calls"
EOF
cat >"$stubs/id" <<'EOF'
#!/bin/sh
echo "${STUB_UID:-0}"
EOF
cat >"$stubs/sudo" <<'EOF'
#!/bin/sh
echo "sudo" >>"$STUBS/calls"
exec "$@"
EOF
chmod +x "$stubs"/*

# Every package the script knows, marked installed.
all_installed() {
  SKIP_SETUP= bash -c 'source <(sed -n "/^build_packages=(/,/^)/p; /^test_packages=(/,/^)/p; /^python_packages=(/,/^)/p" "$1");
    for p in "${build_packages[@]}" "${test_packages[@]}" "${python_packages[@]}" nodejs npm; do echo "$p=install ok installed"; done' _ "$setup"
}

# run NAME EXPECT-PATTERN REJECT-PATTERN [ENV...] -- [ARGS...]: runs the script;
# its output and the stub calls must match EXPECT and must not match REJECT.
run() {
  local name=$1 expect=$2 reject=$3
  shift 3
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  : >"$stubs/calls"
  local out
  out=$(env STUBS="$stubs" PATH="$stubs:$PATH" "${envs[@]}" bash "$setup" "$@" 2>&1; echo "exit $?")
  out+=$'\n'$(cat "$stubs/calls")
  last_out=$out
  if ! grep -Eq -- "$expect" <<<"$out" || { [ -n "$reject" ] && grep -Eq -- "$reject" <<<"$out"; }; then
    echo "FAIL: $name"
    echo "  expected /$expect/${reject:+, not /$reject/}; got:"
    sed 's/^/    /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

all_installed >"$stubs/status"
run "everything installed: no apt-get" "exit 0" "apt-get" -- --test

# Packages another package manager is still finishing count as present.
sed -i -e 's/^cmake=.*/cmake=install ok triggers-pending/' \
  -e 's/^qt6-base-dev=.*/qt6-base-dev=install ok half-configured/' "$stubs/status"
run "triggers-pending and half-configured are present" "exit 0" "apt-get" -- --test

# A missing build package and a missing test package.
sed -i -e '/^libpng-dev=/d' -e 's/^xdotool=.*/xdotool=deinstall ok config-files/' "$stubs/status"
run "build set-up asks for the build package only" \
  "apt-get -q -o DPkg::Lock::Timeout=600 install -y --no-install-recommends libpng-dev$" "xdotool" --
run "test set-up adds the test package" \
  "install -y --no-install-recommends libpng-dev xdotool$" "" -- --test
if [ "$(grep -c "waiting for it up to 600 s" <<<"$last_out")" != 1 ]; then
  echo "FAIL: the wait for apt's lock is said once"; failures=$((failures + 1))
fi
run "update waits for the lock too" "apt-get -q -o DPkg::Lock::Timeout=600 update" "" -- --test
run "not root: through sudo" "sudo" "" STUB_UID=1000 -- --test
run "root: no sudo" "exit 0" "sudo" STUB_UID=0 -- --test
run "SKIP_SETUP=1 looks at nothing" "SKIP_SETUP=1" "dpkg-query|apt-get" SKIP_SETUP=1 -- --test

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
