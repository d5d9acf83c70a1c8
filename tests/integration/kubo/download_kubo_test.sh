#!/usr/bin/env bash
# scripts/download-kubo.sh against a release site on loopback: a good archive is installed, a
# tampered one (or one without a checksum) is refused and installs nothing.
# Usage: download_kubo_test.sh <source dir> <bin dir>
set -euo pipefail
SRC="$1"
BIN="$2"
SCRIPT="$SRC/scripts/download-kubo.sh"
VERSION=v0.99.1
PLATFORM=linux-amd64
ARCHIVE="kubo_${VERSION}_${PLATFORM}.tar.gz"

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check <description> <command...>
  local what="$1"; shift
  if "$@"; then echo "PASS: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

# Two releases on the site: "good" with its true checksum, "bad" whose archive was swapped after
# the checksum was published.
make_archive() {  # make_archive <dir> <text the binary prints>
  mkdir -p "$work/pack/kubo"
  printf '#!/bin/sh\necho "%s"\n' "$2" > "$work/pack/kubo/ipfs"
  chmod 755 "$work/pack/kubo/ipfs"
  printf 'readme\n' > "$work/pack/kubo/README.md"
  mkdir -p "$1"
  tar -czf "$1/$ARCHIVE" -C "$work/pack" kubo
  rm -rf "$work/pack"
}
site="$work/site"
make_archive "$site/good/kubo/$VERSION" "fake ipfs good"
(cd "$site/good/kubo/$VERSION" && sha512sum "$ARCHIVE" > "$ARCHIVE.sha512")
make_archive "$site/bad/kubo/$VERSION" "fake ipfs original"
(cd "$site/bad/kubo/$VERSION" && sha512sum "$ARCHIVE" > "$ARCHIVE.sha512")
make_archive "$site/bad/kubo/$VERSION" "fake ipfs tampered"
make_archive "$site/nosum/kubo/$VERSION" "fake ipfs unsigned"

"$BIN/kubo-dist-server" "$site" > "$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q "listening on" "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
port="$(sed -n 's/^listening on 127\.0\.0\.1://p' "$work/server.out")"
[ -n "$port" ] || { echo "FAIL: the release site did not start"; cat "$work/server.out"; exit 1; }

run() {  # run <site path> <dest> [extra env...]: the script's exit code, output in $work/out
  local path="$1" dest="$2"; shift 2
  set +e
  env "$@" KUBO_PLATFORM="$PLATFORM" KUBO_VERSION="$VERSION" KUBO_DIST_URL="http://127.0.0.1:$port/$path" \
    bash "$SCRIPT" --dest "$dest" > "$work/out" 2>&1
  local rc=$?
  set -e
  return $rc
}

refused() { if run "$@"; then return 1; fi; return 0; }

check "good archive is installed" run good "$work/d1"
check "installed binary is executable and the archive's" test "$("$work/d1/kubo")" = "fake ipfs good"
check "only the binary is installed" test "$(ls -A "$work/d1")" = "kubo"

check "tampered archive is refused" refused bad "$work/d2"
check "refusal names the checksum" grep -q "checksum mismatch" "$work/out"
check "nothing installed after refusal" test ! -e "$work/d2/kubo"

check "archive without a checksum is refused" refused nosum "$work/d3"
check "nothing installed without a checksum" test ! -e "$work/d3/kubo"

# A pinned checksum that differs from the published one also refuses.
check "pinned checksum mismatch is refused" refused good "$work/d4" KUBO_SHA512="$(printf '0%.0s' $(seq 1 128))"
check "nothing installed after pinned mismatch" test ! -e "$work/d4/kubo"

# Plain http to a remote host is refused before anything is fetched.
set +e
KUBO_DIST_URL="http://dist.example.invalid" bash "$SCRIPT" --dest "$work/d5" > "$work/out" 2>&1
rc=$?
set -e
check "plain http off loopback is refused" test "$rc" -ne 0
check "refusal explains https" grep -q "must use https" "$work/out"
check "platform detection" bash -c "bash '$SCRIPT' --print-platform | grep -Eq '^[a-z]+-[a-z0-9]+$'"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
