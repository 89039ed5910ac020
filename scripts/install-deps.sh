#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need.
# Only missing packages are installed; running it again changes nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libbox2d-dev libopenal-dev libsqlite3-dev
  libfreetype-dev fonts-dejavu-core libglm-dev libstb-dev nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth imagemagick libgl1-mesa-dri libegl1 libegl-mesa0
  desktop-file-utils appstream
  clang-14 libclang-rt-14-dev # the fuzz preset: libFuzzer and its sanitizers
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: every package is already installed"
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi

echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
