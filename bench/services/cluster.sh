#!/usr/bin/env bash
# The chat service's data path through nginx, side by side in one run:
#   floor          the same HTTP library answering the same bytes from memory
#   sqlite x1      one instance on its SQLite file
#   postgres x1..3 one, two and three instances on one PostgreSQL (durable settings)
# For each: a sign-in check (GET /sys/user/getUserInfo), saving a message and reading a
# session's 30 messages, with wrk; requests per second, p50, p99 and CPU per request of the
# instances, nginx and PostgreSQL (from /proc, user + system time over the wrk run).
# It uses the fixed ports 8000 and 8170-8199: run it in a network namespace of its own,
#   unshare -rn sh -c 'ip link set lo up && exec bash bench/services/cluster.sh build'
# (as root: unshare -n bash -c '...'). Settings: QUORVEL_BENCH_SECONDS (each wrk run, default 10),
# QUORVEL_BENCH_CONNECTIONS (default 32).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
seconds=${QUORVEL_BENCH_SECONDS:-10}
connections=${QUORVEL_BENCH_CONNECTIONS:-32}
services_exe=$build/services/quorvel-services
floor_exe=$build/bench/services/quorvel-bench-floor
nginx=${QUORVEL_NGINX:-/usr/sbin/nginx}
for exe in "$services_exe" "$floor_exe" "$nginx"; do
  [ -x "$exe" ] || { echo "bench: $exe is missing" >&2; exit 1; }
done
command -v wrk >/dev/null || { echo "bench: wrk is missing (apt-get install wrk)" >&2; exit 1; }

work=$(mktemp -d /tmp/quorvel-cluster-bench-XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  QUORVEL_POSTGRES_BIN= sh services/tests/support/postgres_server.sh stop "$work/pg.state" || true
  rm -rf "$work"
}
trap cleanup EXIT
tick=$(getconf CLK_TCK)

# CPU seconds (user + system) used so far by the given processes.
cpu_of() {
  local total=0 pid fields
  for pid in "$@"; do
    [ -r "/proc/$pid/stat" ] || continue
    fields=$(sed -E 's/^[0-9]+ \(.*\) //' "/proc/$pid/stat")
    set -- $fields
    total=$((total + ${12} + ${13}))
  done
  echo "$total"
}

start_nginx() {  # ports...
  local root=$work/nginx
  rm -rf "$root"; mkdir -p "$root/temp"; chmod 777 "$root/temp"
  {
    echo "daemon off; worker_processes 1; pid $root/nginx.pid; error_log $root/error.log warn;"
    echo "events { worker_connections 4096; }"
    echo "http { access_log off;"
    for kind in client_body proxy fastcgi uwsgi scgi; do echo "  ${kind}_temp_path $root/temp/$kind;"; done
    echo "  upstream chat {"
    for port in "$@"; do echo "    server 127.0.0.1:$port;"; done
    echo "    keepalive 64; }"
    echo "  server { listen 127.0.0.1:8000; location / { proxy_pass http://chat; proxy_http_version 1.1;"
    echo "    proxy_set_header Connection \"\"; proxy_buffering off; } } }"
  } >"$root/nginx.conf"
  "$nginx" -p "$root" -e "$root/error.log" -c "$root/nginx.conf" &
  nginx_pid=$!
  pids+=("$nginx_pid")
  for _ in $(seq 100); do curl -s -o /dev/null http://127.0.0.1:8000/ && break; sleep 0.1; done
}

# TERM, not KILL: nginx's master then stops its workers, which would otherwise keep the port.
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}

instance_pids=()
start_instances() {  # count database-url
  local count=$1 url=$2 i port
  instance_pids=()
  ports=()
  for i in $(seq "$count"); do
    port=$((8160 + i * 10))
    ports+=("$port")
    QUORVEL_DATABASE_URL=$url QUORVEL_DATA_DIR=$work/data QUORVEL_CHAT_PORT=$port QUORVEL_OBJECT_STORE_PORT=0 \
      QUORVEL_UI_PORT=0 QUORVEL_PREDICTION_PORT=0 QUORVEL_INPAINT_PORT=0 QUORVEL_SPEECH_PORT=0 QUORVEL_THREADS=64 \
      "$services_exe" >"$work/instance-$i.log" 2>&1 &
    instance_pids+=("$!")
    pids+=("$!")
    for _ in $(seq 300); do grep -q '^listening chat ' "$work/instance-$i.log" && break; sleep 0.1; done
    grep -q '^listening chat ' "$work/instance-$i.log" || { cat "$work/instance-$i.log"; exit 1; }
  done
  start_nginx "${ports[@]}"
}

base=http://127.0.0.1:8000/quorvel
seed_user() {
  curl -sf -X POST "$base/sys/user/register" -H 'Content-Type: application/json' \
    -d '{"username":"bench","password":"bench-password"}' >/dev/null || true
  token=$(curl -sf -X POST "$base/sys/login" -H 'Content-Type: application/json' \
    -d '{"username":"bench","password":"bench-password"}' | sed -E 's/.*"token":"([^"]+)".*/\1/')
  curl -sf -X POST "$base/api/chat/data/saveChatSession" -H "X-Access-Token: $token" \
    -H 'Content-Type: application/json' -d '{"id":"bench-session","topic":"bench"}' >/dev/null
  for i in $(seq 30); do
    curl -sf -X POST "$base/api/chat/data/saveChatMessage" -H "X-Access-Token: $token" -H 'Content-Type: application/json' \
      -d "{\"id\":\"seed-$i\",\"sessionId\":\"bench-session\",\"role\":\"user\",\"content\":\"seed message $i with some text\"}" >/dev/null
  done
}

# One wrk run; prints a table row. $1 name, $2 what, then wrk's arguments; CPU groups from
# the globals instance_pids, nginx_pid and the PostgreSQL processes.
measure() {
  local name=$1 what=$2; shift 2
  local pg_pids=()
  if [ -n "${pg_dir:-}" ]; then
    local postmaster
    postmaster=$(head -1 "$pg_dir/data/postmaster.pid")
    pg_pids=("$postmaster" $(pgrep -P "$postmaster"))
  fi
  local before_i before_n before_p after_i after_n after_p out rps requests p50 p99
  before_i=$(cpu_of "${instance_pids[@]}"); before_n=$(cpu_of "$nginx_pid" $(pgrep -P "$nginx_pid")); before_p=$(cpu_of "${pg_pids[@]}")
  out=$(wrk -t2 -c"$connections" -d"${seconds}s" --latency "$@")
  after_i=$(cpu_of "${instance_pids[@]}"); after_n=$(cpu_of "$nginx_pid" $(pgrep -P "$nginx_pid")); after_p=$(cpu_of "${pg_pids[@]}")
  rps=$(awk '/Requests\/sec/{print $2}' <<<"$out")
  requests=$(awk '/requests in/{print $1}' <<<"$out")
  p50=$(awk '$1=="50%"{print $2}' <<<"$out")
  p99=$(awk '$1=="99%"{print $2}' <<<"$out")
  errors=$(awk '/Non-2xx/{print $4}' <<<"$out")
  per() { awk -v d="$(( $2 - $1 ))" -v r="$requests" -v t="$tick" 'BEGIN { if (r > 0) printf "%.0f", d / t / r * 1e6; else print "-" }'; }
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |%s\n' "$name" "$what" "$rps" "$p50" "$p99" \
    "$(per "$before_i" "$after_i")" "$(per "$before_n" "$after_n")" "$(per "$before_p" "$after_p")" \
    "${errors:+ non-2xx: $errors}"
}

run_data_path() {  # name
  measure "$1" "sign-in check" -H "X-Access-Token: $token" "$base/sys/user/getUserInfo"
  QUORVEL_BENCH_TOKEN=$token measure "$1" "save a message" -s bench/services/save_message.lua "$base/api/chat/data/saveChatMessage"
  measure "$1" "read 30 messages" -H "X-Access-Token: $token" "$base/api/chat/data/getChatMessages/bench-session"
}

echo "data path through nginx, wrk -t2 -c$connections -d${seconds}s; $(nproc) cores; uptime before: $(uptime)"
echo
echo "| setup | request | req/s | p50 | p99 | CPU µs/req instances | nginx | PostgreSQL |"
echo "|---|---|---|---|---|---|---|---|"

# SQLite, one instance.
pg_dir=
start_instances 1 ""
seed_user
curl -sf -H "X-Access-Token: $token" "$base/sys/user/getUserInfo" >"$work/user-info.json"
curl -sf -H "X-Access-Token: $token" "$base/api/chat/data/getChatMessages/bench-session" >"$work/messages.json"
curl -sf -X POST -H "X-Access-Token: $token" -H 'Content-Type: application/json' "$base/api/chat/data/saveChatMessage" \
  -d '{"id":"seed-1","sessionId":"bench-session","role":"user","content":"seed message 1 with some text"}' >"$work/saved.json"
run_data_path "SQLite × 1"
stop_all

# The floor: the same bytes from memory, behind the same nginx.
"$floor_exe" 8170 64 GET /quorvel/sys/user/getUserInfo "$work/user-info.json" \
  POST /quorvel/api/chat/data/saveChatMessage "$work/saved.json" \
  GET /quorvel/api/chat/data/getChatMessages/bench-session "$work/messages.json" >"$work/floor.log" 2>&1 &
instance_pids=("$!"); pids+=("$!")
sleep 0.5
start_nginx 8170
run_data_path "floor (bytes from memory)"
stop_all

# PostgreSQL 15, durable (fsync and synchronous commit on), one, two and three instances.
QUORVEL_POSTGRES_DURABLE=1 sh services/tests/support/postgres_server.sh start "$work/pg.state" >/dev/null
pg_dir=$(cat "$work/pg.state")
url="postgresql:///quorvel_test?host=$pg_dir&user=quorvel"
for count in 1 2 3; do
  start_instances "$count" "$url"
  seed_user
  run_data_path "PostgreSQL × $count"
  stop_all
done
echo
echo "uptime after: $(uptime)"
