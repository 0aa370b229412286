#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, run and test,
# when it is missing. Run as root on Debian 12; a no-op when all is there.
set -euo pipefail

packages=(
  # build
  build-essential cmake g++ clang pkg-config bison flex clang-format
  # the fuzz targets (scripts/fuzz.sh): libFuzzer and the sanitizers of clang
  libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the programs link
  libmotif-dev libxt-dev libx11-dev libxpm-dev
  # the sparse solver of the SPICE3 host (KLU)
  libsuitesparse-dev
  # test-only tools
  xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick hp2xx ngspice iverilog python3 libpng-dev
  # the sources of the comma locale that the locale test builds with localedef
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "bootstrap: missing packages: ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi

echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
