#!/usr/bin/env bash
# Private database servers for the tests: one of each kind per folder, started
# on first use and shared by every test process that names the same folder
# (scripts/test names one for the whole run in DVX_DB_POOL).
#
#   dbserver mariadb DIR   starts (or finds) a MariaDB server in DIR/mariadb and
#                          makes the test database; prints the lines of DIR/mariadb/env
#   dbserver firebird DIR  makes the Firebird test database DIR/firebird/shop.fdb
#   dbserver stop DIR      stops every server started in DIR
#
# The servers listen on a Unix socket in DIR only; the test user's password is
# made for each server and kept in a file only its owner reads. On failure the
# exit status is 2 and stderr holds the server's own reason.
set -euo pipefail
kind=${1:?kind}
dir=${2:?folder}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

fail() { echo "$*" >&2; exit 2; }

server_log_tail() { [ -f "$1" ] && grep -v '^\s*$' "$1" | grep -i 'error\|fatal\|denied\|cannot\|can.t' | tail -n 3; }

start_mariadb() {
  local d=$dir/mariadb
  [ -f "$d/env" ] && { cat "$d/env"; return 0; }
  [ -f "$d/failed" ] && fail "$(cat "$d/failed")"
  local bin
  bin=$(command -v mariadbd || echo /usr/sbin/mariadbd)
  [ -x "$bin" ] || fail "mariadbd is not installed (mariadb-server)"
  rm -rf "$d"; mkdir -p "$d/data" "$d/tmp"; chmod 700 "$d"
  local user=(); [ "$(id -u)" -eq 0 ] && user=(--user=root)
  if ! mariadb-install-db --no-defaults "${user[@]}" --datadir="$d/data" --auth-root-authentication-method=normal \
      --skip-test-db > "$d/install.log" 2>&1; then
    tail -n 3 "$d/install.log" > "$d/failed"; fail "mariadb-install-db: $(cat "$d/failed")"
  fi
  "$bin" --no-defaults "${user[@]}" --datadir="$d/data" --socket="$d/sock" --pid-file="$d/pid" --skip-networking \
    --tmpdir="$d/tmp" --log-error="$d/error.log" --skip-log-bin --innodb-buffer-pool-size=16M \
    --innodb-log-file-size=8M --skip-name-resolve --character-set-server=utf8mb4 < /dev/null > /dev/null 2>&1 8>&- 9>&- &
  local pid=$! i
  echo "$pid" > "$d/server.pid"
  for ((i = 0; i < 300; i++)); do
    [ -S "$d/sock" ] && mariadb --no-defaults --socket="$d/sock" -uroot -e 'SELECT 1' > /dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! mariadb --no-defaults --socket="$d/sock" -uroot -e 'SELECT 1' > /dev/null 2>&1; then
    { echo -n "mariadbd did not start: "; server_log_tail "$d/error.log" || echo "no reason in its log"; } > "$d/failed"
    kill "$pid" 2>/dev/null || true
    fail "$(cat "$d/failed")"
  fi
  local password
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  (umask 077; echo "$password" > "$d/password")
  # The client library signs on as the user it runs as (root for root) when
  # the program names none, so the test user is that one.
  local client_user=root
  [ "$(id -u)" -eq 0 ] || client_user=$(id -un)
  sed -e "s/@PASSWORD@/$password/" -e "s/@USER@/$client_user/" "$(dirname "$0")/mariadb-fixture.sql" |
    mariadb --no-defaults --socket="$d/sock" -uroot \
    > "$d/fixture.log" 2>&1 || fail "the test database: $(tail -n 3 "$d/fixture.log")"
  printf 'socket=%s\nuser=%s\npassword_file=%s\ndatabase=dvx_shop\n' "$d/sock" "$client_user" "$d/password" > "$d/env"
  cat "$d/env"
}

# Firebird files open in the embedded engine: no server runs. The database is
# made once; each test opens its own copy.
start_firebird() {
  local d=$dir/firebird
  [ -f "$d/env" ] && { cat "$d/env"; return 0; }
  command -v isql-fb > /dev/null || fail "isql-fb is not installed (firebird3.0-utils)"
  rm -rf "$d"; mkdir -p "$d"; chmod 700 "$d"
  sed "s|@DATABASE@|$d/shop.fdb|" "$(dirname "$0")/firebird-fixture.sql" > "$d/make.sql"
  if ! isql-fb -q -b -i "$d/make.sql" > "$d/fixture.log" 2>&1; then
    rm -f "$d/shop.fdb"
    fail "isql-fb could not make the database: $(tail -n 3 "$d/fixture.log")"
  fi
  (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$d/password")
  printf 'database=%s\nuser=SYSDBA\npassword_file=%s\n' "$d/shop.fdb" "$d/password" > "$d/env"
  cat "$d/env"
}

stop_all() {
  # A server still starting is stopped once it has started.
  exec 8> "$dir/mariadb.lock" 9> "$dir/firebird.lock"
  flock 8
  flock 9
  local d=$dir/mariadb
  if [ -f "$d/server.pid" ]; then
    local pid; pid=$(cat "$d/server.pid")
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}

case "$kind" in
  mariadb)
    exec 9> "$dir/mariadb.lock"
    flock 9
    start_mariadb ;;
  firebird)
    exec 9> "$dir/firebird.lock"
    flock 9
    start_firebird ;;
  stop) stop_all ;;
  *) fail "dbserver: unknown kind $kind" ;;
esac
