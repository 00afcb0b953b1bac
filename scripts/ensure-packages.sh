#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing. As root it installs
# them; otherwise it names them with the command to run as root, and fails.
#   bash scripts/ensure-packages.sh PACKAGE...
# does the same for the packages named instead (the format check's clang-format-19 and git,
# scripts/debian13.sh's debootstrap).
#   bash scripts/ensure-packages.sh --names
# prints instead every package it would ask for on a machine that has none of them, one a line,
# resolved against the package index; TONVIK_APT_OPTIONS (apt-cache options, for example
# "-o Dir=/tmp/other -o Dir::State::status=/tmp/other/status") points it at another index.
set -euo pipefail

# Everything builds with clang: its sanitizer runtimes come apart (libclang-rt-dev), and llvm
# brings the llvm-symbolizer that puts file and line in their reports. g++ builds the core in
# CI's second phase and brings gcc's objc headers, which the views' Objective-C++ includes.
# The views build against GNUstep's AppKit (libgnustep-gui-dev brings gnustep-config; its back
# end, added below, draws its windows) with the blocks runtime, and their tests run in a real
# window on an Xvfb server with openbox as the window manager; the setup tests ask it through
# Xlib (libx11-dev) to close a window. The format check installs its own (clang-format-19, git).
packages=(cmake g++ clang libclang-rt-dev llvm make ninja-build libgtest-dev libgmock-dev
          libbenchmark-dev libssl-dev nlohmann-json3-dev libsndfile1-dev libebur128-dev pkg-config
          libgnustep-gui-dev libblocksruntime-dev xvfb openbox libx11-dev)

# GNUstep's back end carries its version in its name (gnustep-back0.29 in Debian 12,
# gnustep-back0.32 in Debian 13); each provides the virtual gnustep-back. The index names the
# one this release has: the newest provider with an installation candidate, or gnustep-back
# itself should it become a real package. Without an index yet, the virtual name.
apt_options=()
has_candidate() {
  local policy
  policy=$(apt-cache "${apt_options[@]}" policy "$1" 2>/dev/null) || return 1
  [[ "$policy" == *"Candidate: "* && "$policy" != *"Candidate: (none)"* ]]
}
gnustep_back_in_index() {
  local names=() name
  if has_candidate gnustep-back; then
    echo gnustep-back
    return
  fi
  mapfile -t names < <(apt-cache "${apt_options[@]}" showpkg gnustep-back 2>/dev/null |
    sed -n '/^Reverse Provides:/,$ s/^\(gnustep-back[0-9][0-9.]*\) .*/\1/p' | sort -uVr)
  for name in "${names[@]}"; do
    if has_candidate "$name"; then
      echo "$name"
      return
    fi
  done
  echo gnustep-back
}

if [ "${1:-}" = "--names" ]; then
  read -r -a apt_options <<< "${TONVIK_APT_OPTIONS:-}"
  printf '%s\n' "${packages[@]}" "$(gnustep_back_in_index)"
  exit 0
fi

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = 'install ok installed' ]
}

# Named packages: only those, without a back end.
back_end_wanted=true
if [ "$#" -gt 0 ]; then
  packages=("$@")
  back_end_wanted=false
fi

missing=()
for package in "${packages[@]}"; do
  if ! installed "$package"; then
    missing+=("$package")
  fi
done
# Any installed back end will do (or none, where only named packages are wanted).
back_end_installed=false
if [ "$back_end_wanted" = false ]; then
  back_end_installed=true
fi
back_ends=$(dpkg-query -W -f='${Status} ${Provides}\n' 'gnustep-back*' 2>/dev/null || true)
if grep -q '^install ok installed.*\bgnustep-back\($\|[ ,]\)' <<< "$back_ends"; then
  back_end_installed=true
fi

if [ "${#missing[@]}" -eq 0 ] && [ "$back_end_installed" = true ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if [ "$back_end_installed" = false ]; then
    missing+=("$(gnustep_back_in_index)")
  fi
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them as root, for example with:" >&2
  echo "  su -c 'apt-get update && apt-get install -y --no-install-recommends ${missing[*]}'" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
if [ "$back_end_installed" = false ]; then
  missing+=("$(gnustep_back_in_index)")
fi
echo "Installing missing packages: ${missing[*]}"
apt-get install -y -q --no-install-recommends "${missing[@]}"
