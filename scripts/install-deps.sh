#!/usr/bin/env bash
# Installs everything the build, the tests and the local stack need (Debian 12, as root).
# Idempotent and quiet when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git curl ca-certificates python3
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qcoro-qt6-dev
  qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qttest qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtcore qml6-module-qtqml-workerscript qml6-module-qt-labs-qmlmodels
  libgl-dev libsqlite3-dev nlohmann-json3-dev libssl-dev
  libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc
  qtkeychain-qt6-dev fonts-jetbrains-mono
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  nginx-light openssl
  appstream desktop-file-utils lintian libglib2.0-bin
  xvfb xauth xdotool dbus-daemon at-spi2-core python3-pyatspi
)
# Node.js and Java may come from elsewhere than Debian (a vendor's nodejs bundles its own npm and
# conflicts with Debian's): only a missing command asks for Debian's packages.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || APT_PACKAGES+=(nodejs npm)
command -v java >/dev/null 2>&1 || APT_PACKAGES+=(openjdk-17-jre-headless)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "[deps] installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The Cloud Firestore emulator comes with the machine image (google-cloud-cli-firestore-emulator).
if ! dpkg -L google-cloud-cli-firestore-emulator 2>/dev/null | grep -q 'cloud_firestore_emulator$'; then
  echo "[deps] warning: the Cloud Firestore emulator (google-cloud-cli-firestore-emulator) is not installed;" \
       "tests that need it will fail" >&2
fi

# npm packages, each folder pinned by its own package-lock.json and installed into its node_modules:
# tools/ (the Firebase Auth emulator, the Work Sans fonts, mock-ipfs-pinning-service for the pinsvc
# tests) and tools/ipfs-node/ (the independent IPFS node the realnode tests run).
for dir in tools tools/ipfs-node; do
  [ -f "$dir/package.json" ] || continue
  # A node_modules linked from another checkout is that checkout's: npm ci would empty it there.
  if [ -L "$dir/node_modules" ]; then
    echo "[deps] $dir/node_modules is a link to another checkout's: left as it is"
    continue
  fi
  # An interrupted install leaves node_modules without its lock record: install again then too.
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "[deps] npm ci in $dir/"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
done
