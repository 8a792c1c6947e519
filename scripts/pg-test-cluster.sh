#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster for the tests, reachable only through a Unix socket in DIR:
#   pg-test-cluster.sh start DIR   fresh cluster in DIR/data, superuser postgres, no password
#   pg-test-cluster.sh stop DIR    stops it and removes DIR
#   pg-test-cluster.sh crash DIR   stops it at once, as a power cut would, keeping its data
#   pg-test-cluster.sh resume DIR  starts it again on the data it kept
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
marker=.kestrova-pg-test-cluster

die() { echo "pg-test-cluster: $*" >&2; exit 1; }

[ $# -eq 2 ] || die "usage: $0 start|stop|crash|resume DIR"
verb=$1
dir=$2
[[ $dir = /* ]] || dir="$PWD/$dir"
dir=${dir%/}
[ -n "$dir" ] || die "refusing to use / as the cluster's directory"
# Commands run as another user must not start in a directory that user cannot enter.
cd /

# As root, the cluster belongs to an unprivileged account: initdb and postgres refuse root.
as_owner() {
  local owner=$1; shift
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

# Stops whatever cluster DIR holds and removes DIR, but only a directory this script made.
discard() {
  [ -e "$dir" ] || return 0
  [ -e "$dir/$marker" ] || die "$dir exists and is not a test cluster's directory; leaving it alone"
  if [ -e "$dir/data/postmaster.pid" ]; then
    as_owner "$(stat -c %U "$dir/data")" "$bin/pg_ctl" stop -D "$dir/data" -m immediate -s >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

start() {
  [ -x "$bin/initdb" ] || die "$bin/initdb not found: install postgresql-15 (scripts/deps.sh)"
  local parent owner
  parent=$(dirname "$dir")
  owner=$(id -un)
  [ -d "$parent" ] || die "cannot create $dir: $parent does not exist"

  discard
  mkdir -m 700 "$dir" 2>/dev/null || die "cannot create $dir: $parent is not writable"
  touch "$dir/$marker" "$dir/log"
  if [ "$(id -u)" -eq 0 ]; then
    if id -u postgres >/dev/null 2>&1; then
      owner=postgres
    else
      id -u kestrova-pg >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin kestrova-pg
      owner=kestrova-pg
    fi
    chown -R "$owner:" "$dir"
    runuser -u "$owner" -- test -w "$dir" ||
      die "user $owner cannot reach $dir: a directory above it is not searchable by others"
  fi

  local log=$dir/log
  if ! as_owner "$owner" "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C \
         --no-sync >"$log" 2>&1; then
    cat "$log" >&2
    die "initdb failed"
  fi
  local quoted=${dir//\'/\'\'}
  as_owner "$owner" tee -a "$dir/data/postgresql.conf" >/dev/null <<EOF
listen_addresses = ''
unix_socket_directories = '$quoted'
port = 5432
max_connections = 100
shared_buffers = 32MB
EOF
  # The tests need no durability; a benchmark beside an SQLite file that syncs does (KESTROVA_PG_DURABLE=1).
  if [ "${KESTROVA_PG_DURABLE:-0}" != 1 ]; then
    printf 'fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n' |
      as_owner "$owner" tee -a "$dir/data/postgresql.conf" >/dev/null
  fi
  if ! as_owner "$owner" "$bin/pg_ctl" start -D "$dir/data" -l "$log" -w -t 60 -s; then
    as_owner "$owner" "$bin/pg_ctl" stop -D "$dir/data" -m immediate -s >/dev/null 2>&1 || true
    cat "$log" >&2
    die "the server did not start"
  fi
}

data_owner() { stat -c %U "$dir/data"; }

case $verb in
  start) start ;;
  stop) discard ;;
  crash) as_owner "$(data_owner)" "$bin/pg_ctl" stop -D "$dir/data" -m immediate -s ;;
  resume) as_owner "$(data_owner)" "$bin/pg_ctl" start -D "$dir/data" -l "$dir/log" -w -t 60 -s ;;
  *) die "usage: $0 start|stop|crash|resume DIR" ;;
esac
