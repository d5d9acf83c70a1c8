#!/usr/bin/env bash
# The Firebase Auth emulator (npm firebase-tools, installed in tools/ by `make deps`) as a test fixture.
#
#   auth_emulator.sh start STATE_DIR SOURCE_DIR   start it on a free port; write "127.0.0.1:PORT" to STATE_DIR/host
#   auth_emulator.sh stop  STATE_DIR              stop it (its whole process group)
#
# It runs in its own process group with HOME=STATE_DIR (its config store stays out of the user's
# home) and CI=true (no outside look-up).
set -euo pipefail

cmd=${1:?start|stop}
state_dir=${2:?state dir}
project=kolvex-prod-4b6e

# shellcheck source=../../support/process_group.sh
source "$(dirname "$0")/../../support/process_group.sh"

stop() {
  stop_group "$state_dir/pgid" 'firebase|emulators:start|java'
  rm -f "$state_dir/host"
}

case "$cmd" in
start)
  source_dir=${3:?source dir}
  firebase="$source_dir/tools/node_modules/.bin/firebase"
  if [ ! -x "$firebase" ]; then
    echo "auth_emulator: $firebase not found: run 'make deps' (npm ci in tools/) to install firebase-tools" >&2
    exit 1
  fi
  command -v node >/dev/null || { echo "auth_emulator: node is not installed: run 'make deps'" >&2; exit 1; }
  mkdir -p "$state_dir"
  stop
  # The ports were free a moment ago; another program may take one before the emulator binds it.
  # Then the CLI gives up at start-up and fresh ports are tried.
  for attempt in 1 2 3; do
    port=$(free_port); hub=$(free_port); logging=$(free_port)
    cat > "$state_dir/firebase.json" <<JSON
{
  "emulators": {
    "auth": {"host": "127.0.0.1", "port": $port},
    "hub": {"host": "127.0.0.1", "port": $hub},
    "logging": {"host": "127.0.0.1", "port": $logging},
    "ui": {"enabled": false}
  }
}
JSON
    cd "$state_dir"
    # setsid: the CLI and its children form one group, stopped together.
    HOME="$state_dir" CI=true setsid "$firebase" emulators:start --only auth --project "$project" \
      --config "$state_dir/firebase.json" >"$state_dir/emulator.log" 2>&1 < /dev/null &
    pid=$!
    echo "$pid" > "$state_dir/pgid"
    for _ in $(seq 1 300); do
      if ! kill -0 "$pid" 2>/dev/null; then
        rm -f "$state_dir/pgid"
        if [ "$attempt" -lt 3 ] && grep -qiE 'is not open|already in use|EADDRINUSE' "$state_dir/emulator.log"; then
          echo "auth_emulator: a port was taken meanwhile; trying others" >&2
          continue 2
        fi
        echo "auth_emulator: the emulator exited during start-up; its log:" >&2
        cat "$state_dir/emulator.log" >&2
        exit 1
      fi
      if grep -q "All emulators ready" "$state_dir/emulator.log" \
         && node -e "fetch('http://127.0.0.1:$port/').then(()=>process.exit(0),()=>process.exit(1))" 2>/dev/null; then
        echo "127.0.0.1:$port" > "$state_dir/host"
        echo "auth_emulator: ready at 127.0.0.1:$port"
        exit 0
      fi
      sleep 0.2
    done
    echo "auth_emulator: not ready after 60 s; its log:" >&2
    cat "$state_dir/emulator.log" >&2
    stop
    exit 1
  done
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start STATE_DIR SOURCE_DIR | stop STATE_DIR" >&2
  exit 2
  ;;
esac
