#!/usr/bin/env bash
# Starts and stops the Cloud Firestore emulator for tests.
#   firestore_emulator.sh start STATE_DIR [PORT|-] [RULES_FILE]   prints the host once it serves
#   firestore_emulator.sh stop STATE_DIR
# The emulator script starts a Java child, so it runs in a process group of its own
# (its pid = its group id, kept in STATE_DIR/pgid) and is stopped as a group.
# STATE_DIR/host holds "127.0.0.1:PORT" for the tests.
set -euo pipefail

cmd=${1:?start|stop}
state=${2:?state directory}
mkdir -p "$state"

find_emulator() {
  if command -v cloud_firestore_emulator >/dev/null 2>&1; then
    command -v cloud_firestore_emulator
    return
  fi
  local path
  path=$(dpkg -L google-cloud-cli-firestore-emulator 2>/dev/null | grep '/cloud_firestore_emulator$' | head -n1 || true)
  if [ -z "$path" ] && [ -x /usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator ]; then
    path=/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud_firestore_emulator
  fi
  [ -n "$path" ] || { echo "[emulator] cloud_firestore_emulator not found (google-cloud-cli-firestore-emulator)" >&2; exit 1; }
  echo "$path"
}

# shellcheck source=../../support/process_group.sh
source "$(dirname "$0")/../../support/process_group.sh"

stop() {
  stop_group "$state/pgid" '^(cloud_firestore|java .*emulator\.firestore\.CloudFirestore)'
}

case "$cmd" in
start)
  stop
  emulator=$(find_emulator)
  wanted=${3:--}
  extra=()
  [ -z "${4:-}" ] || extra=(--rules "$4")
  log="$state/emulator.log"
  # A port chosen here was free a moment ago; another program may take it before the emulator
  # binds it. Then the emulator exits at start-up and a fresh port is tried (a given port is not).
  for attempt in 1 2 3; do
    port=$wanted
    [ "$port" != "-" ] || port=$(free_port)
    : >"$log"
    # Not a group leader here (no job control), so setsid execs in place: $! is the group id.
    setsid "$emulator" start --host 127.0.0.1 --port "$port" "${extra[@]}" </dev/null >>"$log" 2>&1 &
    echo $! >"$state/pgid"
    for _ in $(seq 1 600); do
      if grep -q "Dev App Server is now running" "$log"; then
        echo "127.0.0.1:$port" >"$state/host"
        echo "127.0.0.1:$port"
        exit 0
      fi
      if ! kill -0 "$(cat "$state/pgid")" 2>/dev/null; then
        rm -f "$state/pgid"
        if [ "$wanted" = "-" ] && [ "$attempt" -lt 3 ] && grep -qiE 'address already in use|BindException|EADDRINUSE' "$log"; then
          echo "[emulator] port $port was taken meanwhile; trying another" >&2
          continue 2
        fi
        echo "[emulator] exited before serving:" >&2
        cat "$log" >&2
        exit 1
      fi
      sleep 0.1
    done
    echo "[emulator] not serving after 60 s:" >&2
    cat "$log" >&2
    stop
    exit 1
  done
  ;;
stop)
  stop
  rm -f "$state/host"
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR [PORT]" >&2
  exit 2
  ;;
esac
