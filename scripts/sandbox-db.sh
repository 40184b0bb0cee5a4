# Sourced by scripts/demo and bench/run_whole: a throwaway MariaDB server on a
# private data folder and a free port, reachable over TCP on 127.0.0.1 only.
#
#   sandbox_db_start DIR     starts it; sets SANDBOX_DB_PORT, SANDBOX_DB_SOCKET
#   sandbox_sql SQL...       runs SQL as the server's root over its socket
#   sandbox_db_stop          stops it

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

sandbox_db_start() {
  local dir=$1
  local mariadbd
  mariadbd=$(command -v mariadbd || echo /usr/sbin/mariadbd)
  local as_user=()
  [ "$(id -u)" -eq 0 ] && as_user=(--user=root)
  mkdir -p "$dir/data" "$dir/tmp"
  mariadb-install-db --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" "${as_user[@]}" \
    --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1 || {
    cat "$dir/install.log" >&2
    return 1
  }
  SANDBOX_DB_PORT=$(free_port)
  SANDBOX_DB_SOCKET=$dir/mysqld.sock
  "$mariadbd" --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" "${as_user[@]}" \
    --port="$SANDBOX_DB_PORT" \
    --bind-address=127.0.0.1 --socket="$SANDBOX_DB_SOCKET" --pid-file="$dir/mysqld.pid" \
    --skip-name-resolve --innodb-buffer-pool-size=64M --log-error="$dir/error.log" \
    --max-allowed-packet=64M </dev/null >/dev/null 2>&1 &
  SANDBOX_DB_PID=$!
  for _ in $(seq 1 100); do
    if mariadb-admin --no-defaults --socket="$SANDBOX_DB_SOCKET" -uroot ping >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  echo "the sandbox database did not start; its log:" >&2
  cat "$dir/error.log" >&2
  return 1
}

sandbox_sql() {
  mariadb --no-defaults --socket="$SANDBOX_DB_SOCKET" -uroot "$@"
}

sandbox_db_stop() {
  if [ -n "${SANDBOX_DB_PID:-}" ]; then
    kill "$SANDBOX_DB_PID" 2>/dev/null || true
    wait "$SANDBOX_DB_PID" 2>/dev/null || true
    SANDBOX_DB_PID=
  fi
}
