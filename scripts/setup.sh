#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build kelvora and its tests.
# Only Debian packages are used; nothing is downloaded from anywhere else.
set -euo pipefail

packages=(cmake g++ clang libclang-rt-dev make zlib1g-dev libisal-dev libgoogle-perftools-dev libgtest-dev samtools time)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
