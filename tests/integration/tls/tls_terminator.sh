#!/usr/bin/env bash
# A TLS terminator (nginx) in front of the Firestore and Auth emulators, as a test fixture.
#
#   tls_terminator.sh start STATE_DIR FIRESTORE_HOST_FILE AUTH_HOST_FILE
#   tls_terminator.sh stop STATE_DIR
#
# start makes a test CA and server certificates with openssl, then serves three ports on 127.0.0.1,
# each relaying gRPC (/google.firestore.v1.Firestore/...) to the Firestore emulator and everything
# else to the Auth emulator:
#   STATE_DIR/host            certificate of the test CA (STATE_DIR/ca.pem) for localhost and 127.0.0.1
#   STATE_DIR/wrong-name-host certificate of the test CA for example.invalid only
#   STATE_DIR/other-ca-host   certificate for localhost and 127.0.0.1 from another CA (STATE_DIR/other-ca.pem)
# Each file holds "localhost:PORT".
#
# nginx rather than stunnel: gRPC clients refuse a TLS peer that selects no ALPN protocol
# ("missing selected ALPN property"), and stunnel 5.68 negotiates none; nginx selects "h2" and
# speaks HTTP/2 to the emulator (grpc_pass).
set -euo pipefail

cmd=${1:?start|stop}
state=${2:?state directory}

# shellcheck source=../../support/process_group.sh
source "$(dirname "$0")/../../support/process_group.sh"

stop() {
  stop_group "$state/pgid" 'nginx'
}

# make_ca NAME SUBJECT
make_ca() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -keyout "$state/$1.key" -out "$state/$1.pem" -subj "$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

# make_server NAME CA SAN
make_server() {
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$state/$1.key" -out "$state/$1.csr" -subj "/CN=kolvex test server" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' "$3" \
    >"$state/$1.ext"
  openssl x509 -req -in "$state/$1.csr" -CA "$state/$2.pem" -CAkey "$state/$2.key" -CAcreateserial \
    -days 2 -extfile "$state/$1.ext" -out "$state/$1.pem" 2>/dev/null
}

# server_block PORT CERT
server_block() {
  cat <<CONF
  server {
    listen 127.0.0.1:$1 ssl http2;
    ssl_certificate $state/$2.pem;
    ssl_certificate_key $state/$2.key;
    location /google.firestore.v1.Firestore/ {
      grpc_pass grpc://$firestore;
      grpc_read_timeout 1h;
      grpc_send_timeout 1h;
    }
    location / {
      proxy_pass http://$auth;
      proxy_http_version 1.1;
    }
  }
CONF
}

case "$cmd" in
start)
  firestore=$(cat "${3:?Firestore host file}")
  auth=$(cat "${4:?Auth host file}")
  command -v nginx >/dev/null || { echo "tls_terminator: nginx is not installed: run 'make deps'" >&2; exit 1; }
  stop
  rm -rf "$state"
  mkdir -p "$state/tmp"
  make_ca ca "/CN=Kolvex Test CA"
  make_ca other-ca "/CN=Kolvex Other Test CA"
  make_server server ca "DNS:localhost,IP:127.0.0.1"
  make_server wrong-name ca "DNS:example.invalid"
  make_server other-ca-server other-ca "DNS:localhost,IP:127.0.0.1"
  good=$(free_port); wrong=$(free_port); other=$(free_port)
  {
    echo "daemon off;"
    echo "worker_processes 1;"
    echo "pid $state/nginx.pid;"
    echo "error_log $state/error.log info;"
    # As root the workers would run as nobody, who cannot enter the state directory.
    [ "$(id -u)" -ne 0 ] || echo "user root root;"
    echo "events { worker_connections 64; }"
    echo "http {"
    echo "  access_log $state/access.log;"
    for t in client_body proxy fastcgi uwsgi scgi; do echo "  ${t}_temp_path $state/tmp/$t;"; done
    server_block "$good" server
    server_block "$wrong" wrong-name
    server_block "$other" other-ca-server
    echo "}"
  } >"$state/nginx.conf"
  setsid nginx -e "$state/error.log" -p "$state" -c "$state/nginx.conf" </dev/null >>"$state/nginx.log" 2>&1 &
  echo $! >"$state/pgid"
  for _ in $(seq 1 100); do
    if ! kill -0 "$(cat "$state/pgid")" 2>/dev/null; then
      echo "tls_terminator: nginx exited during start-up:" >&2
      cat "$state/nginx.log" "$state/error.log" >&2 2>/dev/null || true
      rm -f "$state/pgid"
      exit 1
    fi
    if python3 - "$good" "$wrong" "$other" <<'PY' 2>/dev/null
import socket, sys
for port in sys.argv[1:]:
    socket.create_connection(("127.0.0.1", int(port)), timeout=1).close()
PY
    then
      echo "localhost:$good" >"$state/host"
      echo "localhost:$wrong" >"$state/wrong-name-host"
      echo "localhost:$other" >"$state/other-ca-host"
      echo "tls_terminator: ready at localhost:$good (wrong name :$wrong, other CA :$other)"
      exit 0
    fi
    sleep 0.1
  done
  echo "tls_terminator: nginx not listening after 10 s:" >&2
  cat "$state/error.log" >&2 2>/dev/null || true
  stop
  exit 1
  ;;
stop)
  stop
  rm -rf "$state"
  ;;
*)
  echo "usage: $0 start STATE_DIR FIRESTORE_HOST_FILE AUTH_HOST_FILE | stop STATE_DIR" >&2
  exit 2
  ;;
esac
