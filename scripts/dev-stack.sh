#!/usr/bin/env bash
# The local development stack: every outside service of the app on loopback, seeded with a demo
# collection, and the app running against it. Closing the app stops everything started here.
#
#   scripts/dev-stack.sh            start the stack and the app
#   scripts/dev-stack.sh --no-app   start the stack only; print its environment and wait (Ctrl-C stops it)
#
# Services: the Cloud Firestore emulator, the Firebase Auth emulator, the platform API peer
# (port 18787, the default deployment profile's API), the Google OAuth peer (18789), and the CDN:
# nginx on a free loopback port serving the demo's pictures from .dev-stack/cdn/root (the seed
# draws them there with fake-cdn's painter), with real 404s for unknown paths.
# IPFS: the app finds and starts its daemon itself: a real Kubo on PATH if there is one, else the
# fake-kubo peer, offered to it as `kubo`. The app runs with HOME=.dev-stack/home, so the stack
# never touches your own ~/.ipfs or ~/.kolvex-ipfs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
state="$root/.dev-stack"
bin="$root/build/bin"
api_port=18787
oauth_port=18789
demo_email=demo@kolvex.test
demo_password=kolvex-demo
demo_uid=demo-collector

with_app=1
[ "${1:-}" = "--no-app" ] && with_app=0

log() { echo "[dev-stack] $*"; }
die() { echo "[dev-stack] error: $*" >&2; exit 1; }

port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for spec in "$api_port:platform API peer" "$oauth_port:Google OAuth peer"; do
  port=${spec%%:*}
  port_taken "$port" && die "port $port (${spec#*:}) is already in use by another process; stop it first"
done
[ -x "$bin/kolvex-ipfs" ] && [ -x "$bin/fake-cdn" ] && [ -x "$bin/fake-kubo" ] || die "build first: make build"

mkdir -p "$state"/{home,logs,bin}
pgids=()
cleanup() {
  set +e
  kill $(jobs -p) 2>/dev/null
  for pgid in "${pgids[@]}"; do kill -TERM -- "-$pgid" 2>/dev/null; done
  bash "$root/scripts/picture-server.sh" stop "$state/cdn" >/dev/null 2>&1
  bash "$root/tests/integration/auth/auth_emulator.sh" stop "$state/auth" >/dev/null 2>&1
  bash "$root/tests/integration/firestore/firestore_emulator.sh" stop "$state/firestore" >/dev/null 2>&1
  sleep 0.5
  for pgid in "${pgids[@]}"; do kill -KILL -- "-$pgid" 2>/dev/null; done
  log "stopped"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# start_peer NAME LOGFILE COMMAND...: in a process group of its own; waits for "listening on".
start_peer() {
  local name=$1 logfile=$2
  shift 2
  setsid "$@" </dev/null >"$logfile" 2>&1 &
  pgids+=("$!")
  for _ in $(seq 1 100); do
    grep -q "listening on" "$logfile" && return 0
    kill -0 "$!" 2>/dev/null || { cat "$logfile" >&2; die "$name exited during start-up"; }
    sleep 0.1
  done
  cat "$logfile" >&2
  die "$name did not start"
}

log "starting the Firestore emulator"
bash "$root/tests/integration/firestore/firestore_emulator.sh" start "$state/firestore" >/dev/null \
  || die "the Firestore emulator did not start (see $state/firestore/emulator.log)"
firestore_host=$(cat "$state/firestore/host")
log "starting the Auth emulator"
bash "$root/tests/integration/auth/auth_emulator.sh" start "$state/auth" "$root" >/dev/null \
  || die "the Auth emulator did not start (see $state/auth/emulator.log)"
auth_host=$(cat "$state/auth/host")

oauth_setting() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["googleOAuth"][sys.argv[2]])' \
    "$root/config/deployment.default.json" "$1"
}
client_id=$(oauth_setting clientId)
client_secret=$(oauth_setting clientSecret)
start_peer "platform API peer" "$state/logs/platform-api.log" \
  node "$root/tests/peers/platform_api/platform_api_peer.mjs" --port "$api_port" --google-client-id "$client_id"
start_peer "Google OAuth peer" "$state/logs/google-oauth.log" \
  node "$root/tests/peers/google_oauth/google_oauth_peer.mjs" --port "$oauth_port" --client-id "$client_id" \
    --client-secret "$client_secret"
log "starting the CDN (nginx)"
rm -rf "$state/cdn/root"
cdn_url=$(bash "$root/scripts/picture-server.sh" start "$state/cdn") \
  || die "nginx did not start (see $state/cdn/error.log)"
log "CDN: $cdn_url"

log "seeding the demo collection"
python3 "$root/scripts/seed_demo.py" --firestore "$firestore_host" --cdn "$cdn_url" \
  --pictures-dir "$state/cdn/root" --painter "$bin/fake-cdn" --owner "$demo_uid" || die "seeding failed"

path="$PATH"
if command -v kubo >/dev/null 2>&1 || command -v ipfs >/dev/null 2>&1; then
  log "IPFS daemon: $(command -v kubo || command -v ipfs)"
else
  ln -sf "$bin/fake-kubo" "$state/bin/kubo"
  path="$state/bin:$PATH"
  log "IPFS daemon: no Kubo on PATH, using the fake-kubo peer"
fi

env_lines=(
  "HOME=$state/home"
  "PATH=$path"
  "FIRESTORE_EMULATOR_HOST=$firestore_host"
  "FIREBASE_AUTH_EMULATOR_HOST=$auth_host"
)
echo
log "demo account: $demo_email / $demo_password"
for line in "${env_lines[@]}"; do log "$line"; done
echo

if [ "$with_app" = 1 ]; then
  env "${env_lines[@]}" "$bin/kolvex-ipfs"
else
  log "stack ready; Ctrl-C stops it"
  # In the background and waited for, so a TERM runs the clean-up at once (bash holds traps
  # while a foreground command runs).
  while true; do sleep 3600 & wait $!; done
fi
