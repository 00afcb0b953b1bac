#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing. As root it installs
# them; otherwise it names them and fails.
set -euo pipefail

# Everything builds with clang: its sanitizer runtimes come apart (libclang-rt-dev), and llvm
# brings the llvm-symbolizer that puts file and line in their reports. g++ stays for gcc's objc
# headers, which the views' Objective-C++ includes. The views build against GNUstep's AppKit
# (libgnustep-gui-dev brings gnustep-config; gnustep-back0.29 draws its windows) with the blocks
# runtime, and their tests run in a real window on an Xvfb server with openbox as the window
# manager; the setup tests ask it through Xlib (libx11-dev) to close a window.
packages=(cmake g++ clang libclang-rt-dev llvm make ninja-build libgtest-dev libgmock-dev
          libbenchmark-dev libssl-dev nlohmann-json3-dev libsndfile1-dev libebur128-dev pkg-config
          libgnustep-gui-dev gnustep-back0.29 libblocksruntime-dev xvfb openbox libx11-dev)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing build packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing missing build packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
