#!/usr/bin/env bash
# Installs what building and testing libsorvane needs, when it is missing (Debian 12).
set -euo pipefail

packages=(meson ninja-build pkg-config g++ libglib2.0-dev libvala-0.56-dev valac-0.56-vapi
          libgtest-dev valac gobject-introspection libgirepository1.0-dev python3-gi
          libjsonrpc-glib-1.0-dev libjson-glib-dev python3 neovim)
[ "${SORVANE_WITH_BENCHMARKS:-0}" = 1 ] && packages+=(libbenchmark-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
