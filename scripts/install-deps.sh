#!/usr/bin/env bash
# Installs what building and testing Kelvora needs, only where it is missing.
# --tray-check adds what scripts/check-tray.sh needs (a system tray and tools to drive the X server); the
# tests never need those.
set -euo pipefail

if [[ "$(uname -s)" == "Darwin" ]]; then
    command -v brew >/dev/null || { echo "Homebrew is needed: https://brew.sh" >&2; exit 1; }
    brew list cmake ninja qt libplist openssl@3 googletest google-benchmark >/dev/null 2>&1 ||
        brew install cmake ninja qt libplist openssl@3 googletest google-benchmark
    exit 0
fi

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev libplist-dev libplist-utils libssl-dev
          libgtest-dev libgmock-dev libbenchmark-dev bootstrap-icons fonts-inter util-linux xvfb xauth
          qt6-l10n-tools)
if [[ "${1:-}" == "--tray-check" ]]; then
    packages+=(wmdocker xdotool x11-utils imagemagick)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [[ "$(id -u)" == 0 ]] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
