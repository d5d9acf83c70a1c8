# Shared by the emulator fixtures; sourced, not run.

# free_port: a TCP port on 127.0.0.1 that was free a moment ago.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# stop_group PGID_FILE PATTERN: stops the process group named in PGID_FILE (SIGTERM, then SIGKILL
# after 5 s) and removes the file. PATTERN (an extended regular expression) must match the
# "comm args" of one of the group's processes: a stale file from an earlier run may name a group
# id that now belongs to someone else.
stop_group() {
  local file=$1 pattern=$2 pgid
  [ -f "$file" ] || return 0
  pgid=$(cat "$file")
  rm -f "$file"
  ps -o comm=,args= -g "$pgid" 2>/dev/null | grep -qE "$pattern" || return 0
  kill -TERM -- "-$pgid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 -- "-$pgid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL -- "-$pgid" 2>/dev/null || true
}
