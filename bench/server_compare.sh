#!/usr/bin/env bash
# `zorvalen serve` against nginx serving the same bytes as static files, with
# the same wrk command, runs alternated: for each load (the example sentence
# as JSON and as SVG, at each count of connections) the two servers take
# turns ROUNDS times, and the medians and 99th percentiles are compared.
# Both listen on 127.0.0.1 only, on free ports; both write an access log to
# a file (LOG=off: neither does). Every process started here ends with the
# script, and its temporary folder goes with it.
#
#   bench/server_compare.sh [ZORVALEN]        (default: build/zorvalen)
#   SECONDS_EACH=10 ROUNDS=3 CONNECTIONS="16 64" WRK_THREADS=4 LOG=on
#   SOAK=600  afterwards, one wrk run of that many seconds on the server
#             (JSON, the first count of connections), its resident memory
#             sampled every SOAK_EVERY (10) seconds (with the log on, ten
#             minutes of it take a few GB in the temporary folder)
#
# Needs nginx and wrk (scripts/deps-bench.txt).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
zorvalen=$(realpath "${1:-$here/build/zorvalen}")
seconds_each=${SECONDS_EACH:-10}
rounds=${ROUNDS:-3}
connections=${CONNECTIONS:-16 64}
wrk_threads=${WRK_THREADS:-4}
log=${LOG:-on}
soak=${SOAK:-0}
soak_every=${SOAK_EVERY:-10}
sentence="el meu avi agafa el seu abric"
query="frase=el%20meu%20avi%20agafa%20el%20seu%20abric"

for tool in nginx wrk curl; do
  command -v "$tool" >/dev/null || { echo "server_compare: $tool is not installed" >&2; exit 2; }
done
[ -x "$zorvalen" ] || { echo "server_compare: no program at $zorvalen" >&2; exit 2; }

work=$(mktemp -d /tmp/zv_server_compare.XXXXXX)
chmod 755 "$work"  # nginx's workers run as another user
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM

# A port that was free a moment ago, for nginx (the server takes its own).
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# --- zorvalen serve ---------------------------------------------------------
cp "$here/data/analisis.len" "$here/data/analisis.hlp" "$here/data/analisis.tut" "$work/"
server_log=none
[ "$log" = on ] && server_log="$work/zorvalen-access.log"
(cd "$work" && exec "$zorvalen" serve --host 127.0.0.1 --port 0 --lexicon analisis.len \
  --log "$server_log" >"$work/serve.out" 2>"$work/serve.err") &
server_pid=$!
pids+=("$server_pid")
for _ in $(seq 1 200); do
  grep -q '^ZORVALEN: ' "$work/serve.out" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/serve.err" >&2; exit 1; }
  sleep 0.05
done
server_url=$(sed -n 's/^ZORVALEN: \(http:[^ ]*\).*/\1/p' "$work/serve.out" | head -1)
server_url=${server_url%/}
[ -n "$server_url" ] || { echo "server_compare: the server did not start" >&2; exit 1; }

# --- nginx, the same bytes as static files ------------------------------------
mkdir -p "$work/www" "$work/nginx"
curl -sf "$server_url/api/analyse?$query&format=json" -o "$work/www/example.json"
curl -sf "$server_url/api/analyse?$query&format=svg" -o "$work/www/example.svg"
nginx_port=$(free_port)
nginx_log=off
[ "$log" = on ] && nginx_log="$work/nginx/access.log"
cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
master_process on;
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  types { application/json json; image/svg+xml svg; }
  charset utf-8;
  charset_types application/json image/svg+xml;
  access_log $nginx_log;
  sendfile on;
  tcp_nodelay on;
  keepalive_requests 100;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>"$work/nginx/start.err" &
nginx_pid=$!
pids+=("$nginx_pid")
nginx_url="http://127.0.0.1:$nginx_port"
for _ in $(seq 1 200); do
  curl -sf "$nginx_url/example.json" -o /dev/null && break
  kill -0 "$nginx_pid" 2>/dev/null || { cat "$work/nginx/start.err" >&2; exit 1; }
  sleep 0.05
done
for format in json svg; do
  curl -sf "$nginx_url/example.$format" | cmp -s - "$work/www/example.$format" ||
    { echo "server_compare: nginx does not serve the same $format" >&2; exit 1; }
done
echo "server: $server_url (pid $server_pid)   nginx: $nginx_url (pid $nginx_pid)"
echo "answers: JSON $(wc -c <"$work/www/example.json") bytes, SVG $(wc -c <"$work/www/example.svg") bytes;" \
  "wrk -t$wrk_threads -d${seconds_each}s --latency; $rounds alternated rounds; log $log"

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# Clock ticks of CPU (user and system) of a process and its children's
# threads: nginx's workers are the master's children.
cpu_ticks() {
  local total=0 pid
  for pid in "$1" $(cat "/proc/$1/task/"*/children 2>/dev/null); do
    total=$((total + $(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
ticks_per_second=$(getconf CLK_TCK)

# One wrk run: "requests_per_second p50_us p99_us errors cpu_us_per_request".
run_wrk() {
  local c=$1 url=$2 pid=$3 before after
  before=$(cpu_ticks "$pid")
  wrk -t"$wrk_threads" -c"$c" -d"${seconds_each}s" --latency "$url" >"$work/wrk.out"
  after=$(cpu_ticks "$pid")
  awk -v ticks=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds_each" '
    function us(v) {
      if (v ~ /us$/) return v + 0; if (v ~ /ms$/) return v * 1000
      if (v ~ /s$/) return v * 1000000; return v }
    /^ +50%/ { p50 = us($2) } /^ +99%/ { p99 = us($2) }
    /Requests\/sec:/ { rps = $2 }
    /Non-2xx|Socket errors/ { errors = 1 }
    END { printf "%.0f %.0f %.0f %d %.1f\n", rps, p50, p99, errors, ticks / hz * 1e6 / (rps * s) }' \
    "$work/wrk.out"
}

# min/median/max of numbers on standard input.
spread() { sort -n | awk '{ v[NR] = $1 } END { printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '\n%-5s %-4s %-8s %-24s %-18s %-20s %-18s %s\n' format conn server \
  "requests/s min/med/max" "p50 us min/med/max" "p99 us min/med/max" "CPU us/request" "RSS kB"
summary=()
for format in json svg; do
  for c in $connections; do
    : >"$work/zorvalen.runs"
    : >"$work/nginx.runs"
    for _ in $(seq 1 "$rounds"); do
      run_wrk "$c" "$server_url/api/analyse?$query&format=$format" "$server_pid" \
        >>"$work/zorvalen.runs"
      run_wrk "$c" "$nginx_url/example.$format" "$nginx_pid" >>"$work/nginx.runs"
    done
    for who in zorvalen nginx; do
      rss=-
      [ "$who" = zorvalen ] && rss=$(rss_kb "$server_pid")
      printf '%-5s %-4s %-8s %-24s %-18s %-20s %-18s %s\n' "$format" "$c" "$who" \
        "$(cut -d' ' -f1 "$work/$who.runs" | spread)" "$(cut -d' ' -f2 "$work/$who.runs" | spread)" \
        "$(cut -d' ' -f3 "$work/$who.runs" | spread)" "$(cut -d' ' -f5 "$work/$who.runs" | spread)" \
        "$rss"
      if awk '$4 != 0 { bad = 1 } END { exit !bad }' "$work/$who.runs"; then
        echo "  ($who: wrk saw errors or non-2xx answers)"
      fi
    done
    z_rps=$(cut -d' ' -f1 "$work/zorvalen.runs" | median)
    n_rps=$(cut -d' ' -f1 "$work/nginx.runs" | median)
    z_p99=$(cut -d' ' -f3 "$work/zorvalen.runs" | median)
    n_p99=$(cut -d' ' -f3 "$work/nginx.runs" | median)
    z_p50=$(cut -d' ' -f2 "$work/zorvalen.runs" | median)
    n_p50=$(cut -d' ' -f2 "$work/nginx.runs" | median)
    summary+=("$(awk -v f="$format" -v c="$c" -v zr="$z_rps" -v nr="$n_rps" -v z5="$z_p50" \
      -v n5="$n_p50" -v z9="$z_p99" -v n9="$n_p99" 'BEGIN {
        printf "%-5s %-4s nginx/zorvalen requests/s %.2fx   p50 zorvalen/nginx %.2fx   p99 zorvalen/nginx %.2fx (%s us)",
          f, c, nr / zr, z5 / n5, z9 / n9, z9 }')")
  done
done
echo
echo "ratios of medians:"
printf '%s\n' "${summary[@]}"

if [ "$soak" -gt 0 ]; then
  c=${connections%% *}
  echo
  echo "soak: ${soak}s of wrk -c$c on the server (JSON); resident kB every ${soak_every}s:"
  wrk -t"$wrk_threads" -c"$c" -d"${soak}s" --latency "$server_url/api/analyse?$query&format=json" \
    >"$work/soak.out" &
  wrk_pid=$!
  pids+=("$wrk_pid")
  samples=()
  while kill -0 "$wrk_pid" 2>/dev/null; do
    samples+=("$(rss_kb "$server_pid")")
    sleep "$soak_every"
  done
  wait "$wrk_pid" || true
  echo "${samples[*]}"
  grep -E 'Requests/sec|^ +(50|99)%|errors|Non-2xx' "$work/soak.out" || true
fi
