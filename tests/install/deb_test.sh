#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package: built from the tree by scripts/deb.sh, lintian-clean
# (no error, no warning), holding what a desktop needs, its dependencies from
# the libraries the programs link, and its programs working as packaged
# (stripped, the debug information split off) on the demo it ships.
#   deb_test.sh SOURCE_DIR OUT VERSION
set -uo pipefail
source_dir=$1 out=$2 version=$3
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=4}" bash "$source_dir/scripts/deb.sh" "$out" >"$out.log" 2>&1; then
  tail -n 40 "$out.log"
  echo "FAIL: the package did not build (all of it in $out.log)"
  exit 1
fi
deb=$(ls "$out"/kavrel_*.deb)

# Lintian: every tag it gives, errors and warnings failing the test.
lintian --fail-on error,warning --display-info "$out"/kavrel_*.deb "$out"/kavrel-dbgsym_*.deb >"$out/lintian.txt" 2>&1 ||
  fail "lintian: $(cat "$out/lintian.txt")"
echo "lintian said:"
sed 's/^/  /' "$out/lintian.txt"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), not $version"
grep -q 'libqt6gui6' <<<"$(field Depends)" || fail "Depends lists no Qt library (shlibs): $(field Depends)"
grep -qw 'qt6-wayland' <<<"$(field Recommends)" || fail "Recommends: $(field Recommends), no qt6-wayland"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for path in /usr/bin/kavrel /usr/bin/flictool /usr/bin/kavrel-thumbnailer \
  "/usr/lib/*/kavrel/kavrel" "/usr/lib/*/kavrel/kavrel.hlp" \
  /usr/share/applications/kavrel.desktop /usr/share/mime/packages/kavrel.xml \
  /usr/share/thumbnailers/kavrel.thumbnailer \
  /usr/share/icons/hicolor/16x16/apps/kavrel.png /usr/share/icons/hicolor/256x256/apps/kavrel.png \
  /usr/share/icons/hicolor/scalable/apps/kavrel.svg \
  /usr/share/man/man1/kavrel.1.gz /usr/share/man/man1/flictool.1.gz /usr/share/man/man1/kavrel-thumbnailer.1.gz \
  /usr/share/metainfo/io.github.kavrel.Kavrel.metainfo.xml \
  /usr/share/bash-completion/completions/flictool /usr/share/zsh/vendor-completions/_flictool \
  /usr/share/doc/kavrel/copyright /usr/share/doc/kavrel/examples/demo.flc /usr/share/doc/kavrel/examples/demo.fli; do
  # shellcheck disable=SC2053 # the path is a pattern
  found=0
  while IFS= read -r p; do [[ $p == $path ]] && found=1 && break; done <<<"$contents"
  [ "$found" = 1 ] || fail "the package has no $path"
done

# The packaged programs, unpacked: the window plays the demo (still running
# after 3 s, its start-up check passed), the thumbnailer and flictool read it.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
demo=$root/usr/share/doc/kavrel/examples/demo.flc
program=$(ls "$root"/usr/lib/*/kavrel/kavrel)
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$root/config timeout 3 "$program" "$demo" 2>"$root/errors"
status=$?
[ "$status" = 124 ] || fail "the packaged kavrel ended at once (status $status): $(cat "$root/errors")"
"$root/usr/bin/kavrel-thumbnailer" -s 64 "$demo" "$root/thumb.png" || fail "the packaged thumbnailer failed"
[ "$(head -c 8 "$root/thumb.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "the thumbnail is no PNG"
"$root/usr/bin/flictool" check "$demo" >/dev/null || fail "the packaged flictool check failed on the demo"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.kavrel.Kavrel.metainfo.xml" >/dev/null ||
  fail "appstreamcli validate: $(appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml)"
desktop-file-validate "$root/usr/share/applications/kavrel.desktop" || fail "desktop-file-validate"

echo "deb: $failures failed"
[ "$failures" -eq 0 ]
