#!/usr/bin/env bash
# Installs what a fresh Debian 12 needs to build KORVALEN and run its tests.
set -euo pipefail

packages=(
    juce-modules-source cmake g++ make pkg-config
    libgtest-dev googletest
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev libxcursor-dev
    libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libgl-dev libpng-dev libjpeg-dev
    fonts-dejavu-core xvfb matchbox-window-manager x11-utils xdotool imagemagick
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "All build dependencies are installed."
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
