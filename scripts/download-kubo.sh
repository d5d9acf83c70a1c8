#!/usr/bin/env bash
# Downloads the IPFS daemon (Kubo) release for this OS and architecture, checks the archive against
# the release's published SHA-512 before unpacking anything, and installs the binary as `kubo` in
# the directory the app looks in: <bundle>/Resources, i.e. <build dir>/Resources for a Linux build
# (the app runs from <build dir>/bin).
#
# Usage: scripts/download-kubo.sh [--dest DIR] [--version vX.Y.Z] [--print-platform]
#
# Settings (environment):
#   KUBO_VERSION    release to fetch (default below); --version wins
#   KUBO_DIST_URL   distribution base (default https://dist.ipfs.tech); the archive is
#                   <base>/kubo/<version>/kubo_<version>_<os>-<arch>.tar.gz, its checksum the same
#                   name + .sha512. Plain http is accepted for loopback hosts only.
#   KUBO_SHA512     optional: the archive's expected SHA-512, checked in addition to the published one
#   KUBO_DEST       install directory (default <repo>/${BUILD_DIR:-build}/Resources); --dest wins
#   KUBO_PLATFORM   override the detected <os>-<arch>, e.g. linux-arm64
set -euo pipefail

DEFAULT_VERSION="v0.29.0"
REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

version="${KUBO_VERSION:-$DEFAULT_VERSION}"
base="${KUBO_DIST_URL:-https://dist.ipfs.tech}"
dest="${KUBO_DEST:-$REPO_ROOT/${BUILD_DIR:-build}/Resources}"
print_platform=0

fail() {
  echo "[download-kubo] error: $*" >&2
  exit 1
}

while [ $# -gt 0 ]; do
  case "$1" in
    --dest) [ $# -ge 2 ] || fail "--dest needs a directory"; dest="$2"; shift 2 ;;
    --version) [ $# -ge 2 ] || fail "--version needs a value"; version="$2"; shift 2 ;;
    --print-platform) print_platform=1; shift ;;
    -h|--help) sed -n '2,19p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) fail "unknown argument: $1" ;;
  esac
done

detect_platform() {
  local os arch
  case "$(uname -s)" in
    Linux) os=linux ;;
    Darwin) os=darwin ;;
    FreeBSD) os=freebsd ;;
    OpenBSD) os=openbsd ;;
    *) fail "unsupported operating system: $(uname -s)" ;;
  esac
  case "$(uname -m)" in
    x86_64|amd64) arch=amd64 ;;
    aarch64|arm64) arch=arm64 ;;
    armv7l|armv6l|arm) arch=arm ;;
    i386|i686) arch=386 ;;
    riscv64) arch=riscv64 ;;
    *) fail "unsupported architecture: $(uname -m)" ;;
  esac
  echo "$os-$arch"
}

platform="${KUBO_PLATFORM:-$(detect_platform)}"
if [ "$print_platform" = 1 ]; then
  echo "$platform"
  exit 0
fi

[[ "$version" =~ ^v[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.]+)?$ ]] || fail "not a release version: $version"
[[ "$platform" =~ ^[a-z0-9]+-[a-z0-9]+$ ]] || fail "not a platform: $platform"

# A checksum fetched over plain http from a remote host proves nothing: only https, or loopback.
base="${base%/}"
case "$base" in
  https://*) ;;
  http://127.0.0.1:*|http://127.0.0.1/*|http://127.0.0.1|http://localhost:*|http://localhost/*|http://localhost|http://\[::1\]*) ;;
  *) fail "KUBO_DIST_URL must use https (plain http only on loopback): $base" ;;
esac

if command -v sha512sum >/dev/null 2>&1; then
  sha512() { sha512sum "$1" | cut -d' ' -f1; }
elif command -v shasum >/dev/null 2>&1; then
  sha512() { shasum -a 512 "$1" | cut -d' ' -f1; }
else
  fail "neither sha512sum nor shasum is installed"
fi
command -v curl >/dev/null 2>&1 || fail "curl is not installed"

archive="kubo_${version}_${platform}.tar.gz"
url="$base/kubo/$version/$archive"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "[download-kubo] fetching $url"
curl --fail --silent --show-error --location --proto '=https,http' --max-time 600 \
  --output "$work/$archive" "$url" || fail "download failed: $url"
curl --fail --silent --show-error --location --proto '=https,http' --max-time 60 \
  --output "$work/$archive.sha512" "$url.sha512" || fail "checksum download failed: $url.sha512"

published="$(head -n 1 "$work/$archive.sha512" | awk '{print $1}' | tr 'A-F' 'a-f')"
[[ "$published" =~ ^[0-9a-f]{128}$ ]] || fail "published checksum is not a SHA-512: $url.sha512"
actual="$(sha512 "$work/$archive")"
if [ "$actual" != "$published" ]; then
  fail "checksum mismatch for $archive (published $published, got $actual); nothing installed"
fi
if [ -n "${KUBO_SHA512:-}" ] && [ "$actual" != "$(echo "$KUBO_SHA512" | tr 'A-F' 'a-f')" ]; then
  fail "checksum mismatch for $archive against KUBO_SHA512; nothing installed"
fi
echo "[download-kubo] SHA-512 verified"

mkdir -p "$work/unpacked"
tar -xzf "$work/$archive" -C "$work/unpacked" --no-same-owner kubo/ipfs || fail "archive holds no kubo/ipfs"
binary="$work/unpacked/kubo/ipfs"
[ -f "$binary" ] && [ ! -L "$binary" ] || fail "kubo/ipfs in the archive is not a regular file"

mkdir -p "$dest"
cp "$binary" "$dest/.kubo.download"
chmod 755 "$dest/.kubo.download"
mv -f "$dest/.kubo.download" "$dest/kubo"
echo "[download-kubo] installed Kubo $version ($platform) as $dest/kubo"
