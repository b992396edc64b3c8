#!/bin/sh
# A throw-away PostgreSQL server for the tests: its own cluster in a temporary folder, reached
# only through a Unix socket in that folder (no TCP port, so it never clashes with another
# server). PostgreSQL refuses to run as root, so as root the cluster belongs to "nobody".
#   postgres_server.sh start STATE_FILE   writes the socket folder to STATE_FILE
#   postgres_server.sh stop STATE_FILE
set -eu
action=${1:?start or stop}
state=${2:?state file}
bin=${QUORVEL_POSTGRES_BIN:-}
if [ -z "$bin" ]; then
  for candidate in /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin; do
    if [ -x "$candidate/initdb" ]; then bin=$candidate; break; fi
  done
fi

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

case "$action" in
  start)
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
      echo "PostgreSQL 15 is not installed (no initdb under /usr/lib/postgresql/*/bin):" >&2
      echo "  apt-get install -y postgresql-15   (listed in scripts/apt-packages.txt)" >&2
      exit 1
    fi
    if [ -f "$state" ]; then "$0" stop "$state" || true; fi
    dir=$(mktemp -d /tmp/quorvel-pg-XXXXXX)
    chmod 755 "$dir"
    if [ "$(id -u)" = 0 ]; then chown nobody "$dir"; fi
    as_owner "$bin/initdb" -D "$dir/data" -U quorvel --auth=trust -E UTF8 --locale=C.UTF-8 -N >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    # Durability is not what the tests check: fsync off keeps a run fast on a busy disk. A
    # benchmark sets QUORVEL_POSTGRES_DURABLE=1 to measure the server as it is deployed.
    options="-k $dir -c listen_addresses= -c max_connections=200"
    if [ "${QUORVEL_POSTGRES_DURABLE:-0}" != 1 ]; then
      options="$options -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    fi
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$options" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    "$bin/psql" -h "$dir" -U quorvel -d postgres -v ON_ERROR_STOP=1 -q \
      -c "CREATE DATABASE quorvel_test" >/dev/null
    "$bin/psql" -h "$dir" -U quorvel -d quorvel_test -v ON_ERROR_STOP=1 -q \
      -c "CREATE EXTENSION pg_trgm" >/dev/null
    echo "$dir" >"$state"
    echo "PostgreSQL test server on socket folder $dir"
    ;;
  stop)
    [ -f "$state" ] || exit 0
    dir=$(cat "$state")
    if [ -d "$dir/data" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
    rm -rf "$dir" "$state"
    ;;
  *)
    echo "usage: $0 start|stop STATE_FILE" >&2
    exit 2
    ;;
esac
