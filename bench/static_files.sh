#!/usr/bin/env bash
# Requests per second and latency of the file answer (whole file, one range, a conditional
# request) against nginx serving the same bytes, in one run on this machine. Prints both and the
# ratio. Needs wrk and nginx (Debian packages); build first with scripts/build.
set -euo pipefail
cd "$(dirname "$0")/.."

duration=${DURATION:-5}
connections=${CONNECTIONS:-32}
binary=${OXA_BINARY:-build/oxa-file-share}
work=$(mktemp -d)
trap 'kill $ours $theirs 2>/dev/null || true; rm -rf "$work"' EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

our_port=$(free_port)
mkdir -p "$work/root/document"
OXA_ROOT="$work/root" OXA_LISTEN="127.0.0.1:$our_port" "$binary" > "$work/ours.log" 2>&1 &
ours=$!

their_port=$(free_port)
mkdir -p "$work/www"
cat > "$work/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    etag off;
    types { text/css css; }
    server { listen 127.0.0.1:$their_port; root $work/www; }
}
CONF
sleep 0.5
curl -sf "http://127.0.0.1:$our_port/static/style.css" -o "$work/www/style.css"
nginx -c "$work/nginx.conf" -p "$work" &
theirs=$!
sleep 0.5

run() {  # name url [header]
    local extra=()
    [ -n "${3:-}" ] && extra=(-H "$3")
    wrk -t2 -c"$connections" -d"${duration}s" --latency "${extra[@]}" "$2" |
        awk -v name="$1" '/Requests\/sec/ {rps=$2} / 99%/ {p99=$2} END {printf "%-9s %10.0f req/s  p99 %s\n", name, rps, p99}'
}

lm=$(curl -sI "http://127.0.0.1:$our_port/static/style.css" | awk -F': ' 'tolower($1)=="last-modified" {print $2}' | tr -d '\r')
lm_nginx=$(curl -sI "http://127.0.0.1:$their_port/style.css" | awk -F': ' 'tolower($1)=="last-modified" {print $2}' | tr -d '\r')
for case in whole range conditional; do
    case $case in
        whole) h1=""; h2="" ;;
        range) h1="Range: bytes=100-1099"; h2="$h1" ;;
        conditional) h1="If-Modified-Since: $lm"; h2="If-Modified-Since: $lm_nginx" ;;
    esac
    echo "== $case"
    a=$(run ours "http://127.0.0.1:$our_port/static/style.css" "$h1")
    b=$(run nginx "http://127.0.0.1:$their_port/style.css" "$h2")
    echo "$a"; echo "$b"
    ra=$(echo "$a" | awk '{print $2}'); rb=$(echo "$b" | awk '{print $2}')
    awk -v a="$ra" -v b="$rb" 'BEGIN {printf "ours/nginx %.2f\n", a/b}'
done
echo "== memory"
echo "ours RSS after the runs: $(ps -o rss= -p $ours) KiB"
