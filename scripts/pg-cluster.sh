#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on 127.0.0.1, for the server's tests and
# the local cluster (scripts/cluster.sh):
#
#   scripts/pg-cluster.sh up DIR     initdb and start it on a free port; writes
#                                    DIR/url, the libpq URL of its "postgres"
#                                    database
#   scripts/pg-cluster.sh down DIR   stop it and delete DIR
#
# The superuser "tesra" gets a random password, kept only in DIR/pgpass
# (the URL names that file); connections are accepted on 127.0.0.1 only.
# PostgreSQL refuses to run as root: started by root, the cluster runs as
# "nobody", its files in a folder of its own under ${TMPDIR:-/tmp} (named in
# DIR/home: DIR itself may be out of nobody's reach). Without PostgreSQL installed, "up" says so and exits 0 without
# writing DIR/url (the tests that need it then skip).
set -euo pipefail

usage() { echo "usage: $0 up|down DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
cmd=$1
dir=$2

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)

# Runs a PostgreSQL program as the cluster's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

up() {
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "pg-cluster: PostgreSQL is not installed (scripts/deps.sh installs it): skipping" >&2
    return 0
  fi
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  rm -f "$dir/url"
  local home=$dir/home.d
  if [ "$(id -u)" -eq 0 ]; then
    home=$(mktemp -d "${TMPDIR:-/tmp}/tesra-pg.XXXXXX")
    chown nobody:nogroup "$home"
  else
    mkdir -p "$home"
  fi
  echo "$home" >"$dir/home"
  local password
  password=$(head -c 24 /dev/urandom | base64 | tr -d '/+=')
  (umask 077 && printf '%s\n' "$password" >"$home/pwfile")
  if [ "$(id -u)" -eq 0 ]; then chown nobody:nogroup "$home/pwfile"; fi
  as_owner "$bin/initdb" -D "$home/data" -U tesra --pwfile="$home/pwfile" --auth-local=peer \
    --auth-host=scram-sha-256 -E UTF8 --no-locale --no-sync >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; return 1; }
  rm -f "$home/pwfile"
  # A port another program takes between the choice and the start: try again.
  local port tries=0
  until
    port=$(free_port)
    as_owner "$bin/pg_ctl" -D "$home/data" -l "$home/postgres.log" -w -t 30 -o \
      "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='$home' -c max_connections=400 \
       -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null
  do
    tries=$((tries + 1))
    if [ $tries -ge 3 ]; then cat "$home/postgres.log" >&2; return 1; fi
  done
  (umask 077 && printf '127.0.0.1:%s:*:tesra:%s\n' "$port" "$password" >"$dir/pgpass")
  echo "postgresql://tesra@127.0.0.1:$port/postgres?passfile=$dir/pgpass" >"$dir/url"
}

down() {
  local home=""
  if [ -f "$dir/home" ]; then home=$(cat "$dir/home"); fi
  if [ -n "$bin" ] && [ -n "$home" ] && [ -f "$home/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$home/data" -m fast -w -t 30 stop >/dev/null || true
  fi
  if [ -n "$home" ]; then rm -rf "$home"; fi
  rm -rf "$dir"
}

case "$cmd" in
  up) up ;;
  down) down ;;
  *) usage ;;
esac
