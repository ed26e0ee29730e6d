#!/usr/bin/env bash
# Shared by run.sh and test.sh: install what is missing (Debian 12, as root), then configure and build.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  nlohmann-json3-dev libpugixml-dev libvalijson-dev
  libcurl4-openssl-dev libssl-dev libzip-dev openssl python3
  libfontconfig-dev fontconfig fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth nodejs npm
)

missing=()
for p in "${PACKAGES[@]}"; do
  # nodejs from another source already provides npm; do not fight it.
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if [ "$p" = nodejs ] && command -v node >/dev/null 2>&1; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

label=""
if [ -z "${TW_RELEASE:-}" ] && git rev-parse --short HEAD >/dev/null 2>&1; then
  label="$(git rev-parse --short HEAD)"
fi

BUILD_TYPE="${TW_BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DTW_BUILD_LABEL="$label" >/dev/null
cmake --build build ${TW_BUILD_TARGET:+--target $TW_BUILD_TARGET}

# The game's pictures are made at build time from open icon sets pinned in package-lock.json.
# Install them when node_modules is missing or older than the lock file (npm's cache serves
# repeat installs without the network), then draw every image that changed.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  if command -v npm >/dev/null 2>&1; then
    npm ci --prefer-offline --no-audit --no-fund --loglevel=error >/dev/null \
      || echo "warning: npm ci failed; drawing with the icon sets already installed, if any" >&2
  else
    echo "warning: npm not found; cannot install the icon sets" >&2
  fi
fi
if [ -x build/asset_builder ]; then
  build/asset_builder
fi
