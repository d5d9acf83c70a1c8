#!/usr/bin/env bash
# The pictures of the local stack from a real web server (nginx, run as this user, never the
# system service), as the platform's CDN serves them: static files, real 404s for unknown paths.
#
#   picture-server.sh start STATE_DIR    prints the base address (http://127.0.0.1:PORT) once it serves
#   picture-server.sh stop STATE_DIR
#
# Files go in STATE_DIR/root (the seed writes them there); STATE_DIR/url holds the base address.
# Config, pid, logs and temporary files stay in STATE_DIR. nginx runs in a process group of its own
# (STATE_DIR/pgid), stopped as a group.
set -euo pipefail

cmd=${1:?start|stop}
state=${2:?state directory}

# shellcheck source=../tests/support/process_group.sh
source "$(dirname "$0")/../tests/support/process_group.sh"

stop() {
  stop_group "$state/pgid" 'nginx'
}

# Debian's nginx is in /usr/sbin, which a user's PATH may leave out.
find_nginx() {
  command -v nginx 2>/dev/null && return
  [ -x /usr/sbin/nginx ] && { echo /usr/sbin/nginx; return; }
  echo "picture-server: nginx is not installed: run 'make deps'" >&2
  exit 1
}

case "$cmd" in
start)
  nginx=$(find_nginx)
  # The folder goes into the config in double quotes (it may hold spaces).
  case "$state" in *[\"\\\$]*) echo "picture-server: unusable folder name: $state" >&2; exit 1 ;; esac
  mkdir -p "$state"
  state=$(cd "$state" && pwd)
  stop
  mkdir -p "$state/root" "$state/tmp"
  rm -f "$state/url"
  # A port found free can be taken before nginx binds it: try a few.
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    {
      echo "daemon off;"
      echo "worker_processes 1;"
      echo "pid \"$state/nginx.pid\";"
      echo "error_log \"$state/error.log\" warn;"
      # As root the workers would run as nobody, who may not enter the state directory.
      [ "$(id -u)" -ne 0 ] || echo "user root root;"
      echo "events { worker_connections 256; }"
      echo "http {"
      echo "  include /etc/nginx/mime.types;"
      echo "  default_type application/octet-stream;"
      echo "  access_log \"$state/access.log\";"
      for t in client_body proxy fastcgi uwsgi scgi; do echo "  ${t}_temp_path \"$state/tmp/$t\";"; done
      echo "  sendfile on;"
      echo "  tcp_nodelay on;"
      echo "  keepalive_requests 100000;"
      echo "  server {"
      echo "    listen 127.0.0.1:$port;"
      echo "    root \"$state/root\";"
      echo "    location / { try_files \$uri =404; }"
      echo "  }"
      echo "}"
    } >"$state/nginx.conf"
    : >"$state/nginx.log"
    setsid "$nginx" -e "$state/error.log" -p "$state" -c "$state/nginx.conf" </dev/null >>"$state/nginx.log" 2>&1 &
    echo $! >"$state/pgid"
    for _ in $(seq 1 100); do
      kill -0 "$(cat "$state/pgid")" 2>/dev/null || break
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        echo "http://127.0.0.1:$port" >"$state/url"
        echo "http://127.0.0.1:$port"
        exit 0
      fi
      sleep 0.05
    done
    stop
    grep -q "Address already in use" "$state/error.log" "$state/nginx.log" 2>/dev/null || break
  done
  echo "picture-server: nginx did not start:" >&2
  cat "$state/nginx.log" "$state/error.log" >&2 2>/dev/null || true
  exit 1
  ;;
stop)
  stop
  rm -f "$state/url"
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
