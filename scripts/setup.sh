#!/usr/bin/env bash
# Installs the Debian packages that building and testing Kavrel need, and
# only those that are missing. Runs apt-get as root, or through sudo.
set -euo pipefail
packages=(
  make cmake g++ clang libclang-rt-14-dev pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev nlohmann-json3-dev
  libgif-dev libwebp-dev libimagequant-dev
  qt6-base-dev libxcb1-dev libxcb-shm0-dev xvfb xauth xdotool x11-apps openbox
  desktop-file-utils shared-mime-info libglib2.0-bin
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
