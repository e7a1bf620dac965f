#!/usr/bin/env bash
# GET /state throughput and latency with 50 keep-alive clients for 10 s, beside nginx serving
# the same JSON body as a static file; the same again with 300 hostile clients connected that
# trickle one header byte every 3 s (the server's thread count before and during); then
# POST /command round trips with 10 clients against the server alone (the page answers at
# once). Installs wrk and nginx-light.
set -euo pipefail
cd "$(dirname "$0")/../.."
for p in wrk nginx-light; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done
[ -x build/bin/bench_local_state_server ] || scripts/build >/dev/null
bin=build/bin
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; nginx -c "$work/nginx.conf" -s stop 2>/dev/null || true; rm -rf "$work"' EXIT

local_port=18787
nginx_port=18788
# The body nginx serves is exactly what GET /state answers.
"$bin"/bench_local_state_server "$local_port" bench/local_api/snapshot.json > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do curl -fs "http://127.0.0.1:$local_port/state" > "$work/state.json" 2>/dev/null && break; sleep 0.1; done
chmod 755 "$work"; chmod 644 "$work/state.json"
cat > "$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  default_type application/json;
  server {
    listen 127.0.0.1:$nginx_port;
    location = /state { alias $work/state.json; }
  }
}
CONF
nginx -c "$work/nginx.conf"

run() { wrk -t2 -c"$2" -d10s --latency "$1" "${@:3}"; }
echo "== GET /state, local control server"
run "http://127.0.0.1:$local_port/state" 50 | tee "$work/local.txt"
echo "== GET /state, nginx static file"
run "http://127.0.0.1:$nginx_port/state" 50 | tee "$work/nginx.txt"
rps() { awk '/Requests\/sec/ {print $2}' "$1"; }
echo "ratio local/nginx: $(awk -v a="$(rps "$work/local.txt")" -v b="$(rps "$work/nginx.txt")" 'BEGIN {printf "%.2f", a/b}')"

threads() { awk '/^Threads:/ {print $2}' "/proc/$server_pid/status"; }
echo "== GET /state, local control server, with 300 trickling clients connected"
echo "server threads before: $(threads)"
node bench/local_api/trickle.mjs "$local_port" 300 3000 1000 > "$work/trickle.log" &
trickle_pid=$!
sleep 5
echo "server threads with the trickling clients: $(threads)"
run "http://127.0.0.1:$local_port/state" 50 | tee "$work/local_slow.txt"
echo "server threads after: $(threads); $(tail -n 1 "$work/trickle.log")"
kill "$trickle_pid"
echo "ratio with / without trickling clients: $(awk -v a="$(rps "$work/local_slow.txt")" -v b="$(rps "$work/local.txt")" 'BEGIN {printf "%.2f", a/b}')"

cat > "$work/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"token":"ltv_bench","action":"set_light_mode","args":{"mode":"Grape Ape"}}'
wrk.headers["Content-Type"] = "application/json"
LUA
echo "== POST /command, 10 clients (answered by an in-process page stand-in)"
run "http://127.0.0.1:$local_port/command" 10 -s "$work/post.lua"
