#!/usr/bin/env bash
# A local cluster for tests and demos, all on 127.0.0.1: a throwaway
# PostgreSQL (scripts/pg-cluster.sh), three tesra-server processes sharing
# its database, and HAProxy in front of them.
#
#   scripts/cluster.sh up     start it; prints the address to give the game
#   scripts/cluster.sh down   stop it and delete its folder
#
# Environment: TESRA_CLUSTER_DIR its folder (default ${TMPDIR:-/tmp}/tesra-cluster),
# TESRA_CLUSTER_PORT HAProxy's port (default 8787; 0 takes a free one),
# TESRA_SERVER the tesra-server binary (default build/release's, else
# build/debug's), TESRA_CLUSTER_SERVER_ARGS more arguments for each process
# (e.g. --quiet).
#
# The folder holds, for scripts and tests: db.url (the database's URL),
# haproxy.port, haproxy.cfg, and serverN.port, serverN.pid, serverN.log.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dir=${TESRA_CLUSTER_DIR:-${TMPDIR:-/tmp}/tesra-cluster}
servers=3

fail() {
  echo "cluster: $*" >&2
  if [ -n "${starting:-}" ]; then down >/dev/null 2>&1; fi
  exit 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to 20 s for `test` to succeed.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for $what"
}

answers() {
  python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=1).read()' \
    "http://127.0.0.1:$1/health" 2>/dev/null
}

haproxy_config() {
  local port=$1
  # Two descriptors per connection (client and server side).
  local maxconn=$(($(ulimit -n) / 2 - 64))
  if [ "$maxconn" -gt 20000 ]; then maxconn=20000; fi
  cat <<EOF
# The cluster's load balancer: HTTP and the realtime WebSocket (upgraded
# connections become tunnels), least-connections, servers checked on /health
# (a busy one is given 2 s to answer) and taken out within 1.5 s of failing;
# a request that cannot reach its server is sent to another.
global
    maxconn $maxconn
defaults
    mode http
    timeout connect 2s
    timeout client 60s
    timeout server 60s
    timeout tunnel 1h
    timeout client-fin 5s
    retries 3
    option redispatch 1
frontend game
    bind 127.0.0.1:$port
    default_backend servers
backend servers
    balance leastconn
    option httpchk GET /health
    http-check expect status 200
    timeout check 2s
    default-server inter 500ms fall 3 rise 2
EOF
  for i in $(seq "$servers"); do
    echo "    server s$i 127.0.0.1:$(cat "$dir/server$i.port") check"
  done
}

up() {
  ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
  [ -e "$dir/db.url" ] && fail "already up in $dir (scripts/cluster.sh down first)"
  command -v haproxy >/dev/null || fail "HAProxy is not installed (scripts/deps.sh installs it)"
  local server=${TESRA_SERVER:-}
  if [ -z "$server" ]; then
    for b in "$root/build/release/server/tesra-server" "$root/build/debug/server/tesra-server"; do
      if [ -x "$b" ]; then server=$b; break; fi
    done
  fi
  [ -n "$server" ] && [ -x "$server" ] || fail "no tesra-server built (./test or ./play builds it; or set TESRA_SERVER)"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)

  # A start that fails half-way leaves nothing running.
  starting=1
  trap 'down >/dev/null 2>&1' ERR
  "$root/scripts/pg-cluster.sh" up "$dir/pg"
  [ -f "$dir/pg/url" ] || fail "no PostgreSQL (scripts/deps.sh installs it)"
  local base db
  base=$(cat "$dir/pg/url")
  psql "$base" -qc "CREATE DATABASE tesra" >/dev/null
  db=${base/\/postgres\?/\/tesra\?}

  for i in $(seq "$servers"); do
    # shellcheck disable=SC2086 # the extra arguments are words
    "$server" --db "$db" --listen 127.0.0.1:0 --port-file "$dir/server$i.port" ${TESRA_CLUSTER_SERVER_ARGS:-} \
      >"$dir/server$i.log" 2>&1 &
    echo $! >"$dir/server$i.pid"
  done
  for i in $(seq "$servers"); do
    wait_for "tesra-server $i (see $dir/server$i.log)" test -s "$dir/server$i.port"
  done

  local port=${TESRA_CLUSTER_PORT:-8787}
  if [ "$port" = 0 ]; then port=$(free_port); fi
  haproxy_config "$port" >"$dir/haproxy.cfg"
  haproxy -D -f "$dir/haproxy.cfg" -p "$dir/haproxy.pid"
  wait_for "HAProxy on port $port" answers "$port"
  echo "$port" >"$dir/haproxy.port"
  echo "$db" >"$dir/db.url"
  trap - ERR
  starting=
  echo "cluster: up in $dir: HAProxy on http://127.0.0.1:$port in front of $servers tesra-server processes"
  echo "cluster: play with  ./play --server http://127.0.0.1:$port"
  echo "cluster: operator   $server admin --db '$db' ..."
}

# Ends the processes in these pid files (ones this script started), all at
# once: SIGTERM, then SIGKILL to those left after 10 s.
# Whether process $1 still runs (an exited one that its parent, often init
# once this script is gone, has not reaped yet does not).
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

end() {
  local pids=() pid
  for f in "$@"; do
    if [ -f "$f" ]; then pids+=("$(cat "$f")"); fi
  done
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for _ in $(seq 100); do
    local left=0
    for pid in "${pids[@]}"; do
      if running "$pid"; then left=1; fi
    done
    [ $left = 1 ] || return 0
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
}

down() {
  [ -d "$dir" ] || return 0
  local files=("$dir/haproxy.pid")
  for i in $(seq "$servers"); do files+=("$dir/server$i.pid"); done
  end "${files[@]}"
  "$root/scripts/pg-cluster.sh" down "$dir/pg"
  rm -rf "$dir"
  echo "cluster: down"
}

case "${1:-}" in
  up) up ;;
  down) down ;;
  *) echo "usage: $0 up|down" >&2; exit 2 ;;
esac
