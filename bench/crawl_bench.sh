#!/usr/bin/env bash
# Crawl benchmark: a generated site of about 10,000 URLs (pages and images,
# some of them broken) served by nginx on 127.0.0.1, crawled by Quillmarsh's
# crawl engine (no pause between requests). Reports URLs per second, CPU
# seconds per 1,000 URLs and peak memory.
#
# Needs nginx (Debian package nginx); install it by hand, it is not a project
# dependency. Usage: bench/crawl_bench.sh [build folder] [sections]
# (100 sections of 100 URLs each by default; 500 and 1000 give 50,000 and
# 100,000 URLs). An existing build folder is used as it is configured.
# With CRAWL_RUNS=<n> the crawl runs n times (the figures of each run are
# printed; compare the best of them on a shared machine). With CRAWL_PERF=<file>
# (and perf installed) it is profiled as well (cpu-clock: no hardware counters
# in a virtual machine), and with CRAWL_STRACE=1 (and strace installed) its
# system calls are counted per checked URL.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/engine-bench}"
sections="${2:-100}"
nginx_bin="$(command -v nginx || true)"
[ -n "$nginx_bin" ] || [ ! -x /usr/sbin/nginx ] || nginx_bin=/usr/sbin/nginx
if [ -z "$nginx_bin" ]; then
  echo "crawl_bench: nginx is missing. Install it for this benchmark: apt-get install nginx" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "crawl_bench: /usr/bin/time is missing. Install it: apt-get install time" >&2
  exit 1
fi

echo "== building crawl_bench in $build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_FRONTEND=OFF -DQM_BUILD_WINDOW=OFF >/dev/null
fi
ninja -C "$build" -j2 crawl_bench >/dev/null

work="$(mktemp -d)"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Sections (100 unless told) of 70 pages and 30 images each, under one index page. One
# page link in 20 and one image in 15 point at nothing, and every page links
# to 20 of its neighbours, so a depth-2 crawl of 100 sections checks about 10,100 URLs.
echo "== generating the site in $work/site"
python3 - "$work/site" "$sections" <<'PY'
import os, sys
root = sys.argv[1]
sections, pages, images = int(sys.argv[2]), 70, 30

def write(path, body):
    full = os.path.join(root, path.lstrip("/"))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w" if isinstance(body, str) else "wb") as f:
        f.write(body)

def html(title, links, imgs=()):
    items = "".join(f'<li><a href="{href}">Link to {href}</a></li>\n' for href in links)
    pics = "".join(f'<img src="{src}" alt="picture">\n' for src in imgs)
    return (f"<!DOCTYPE html>\n<html><head><meta charset=utf-8><title>{title}</title>"
            f'<link rel="stylesheet" href="/style.css"></head>\n<body><h1>{title}</h1>\n'
            f"<p>Some text about {title} so that the page is not only links.</p>\n<ul>\n{items}</ul>\n{pics}</body></html>\n")

png = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082")
write("/style.css", "body { font-family: sans-serif; }\n")
write("/index.html", html("Home", [f"/s{s}/index.html" for s in range(sections)] + ["/missing-section/"]))
for s in range(sections):
    page_links = [f"/s{s}/p{p}.html" for p in range(pages)] + [f"/s{(s + 1) % sections}/index.html", "/index.html"]
    image_links = [f"/s{s}/img{i}.png" for i in range(images)]
    write(f"/s{s}/index.html", html(f"Section {s}", page_links, image_links))
    for p in range(pages):
        if p % 20 == 19:
            continue  # broken page link
        neighbours = [f"/s{s}/p{(p + k) % pages}.html" for k in range(1, 21)]
        write(f"/s{s}/p{p}.html", html(f"Page {s}-{p}", neighbours))
    for i in range(images):
        if i % 15 != 14:
            write(f"/s{s}/img{i}.png", png)
PY

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/site;
  }
}
CONF
"$nginx_bin" -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
start_url="http://127.0.0.1:$port/index.html"
for _ in $(seq 1 100); do
  curl -s -o /dev/null "$start_url" && break
  sleep 0.05
done
echo "== nginx $("$nginx_bin" -v 2>&1 | sed 's/.*\///') serving on 127.0.0.1:$port"

# Prints the peak memory and CPU time that /usr/bin/time -v wrote to $1.
time_figures() {
  awk -F': ' '
    /Maximum resident set size/ { rss = $2 }
    /User time/ { user = $2 }
    /System time/ { sys = $2 }
    END { printf "peak_rss_mb       %.1f\ncpu_seconds_time  %.3f\n", rss / 1024, user + sys }' "$1"
}

echo
echo "== Quillmarsh crawl engine (sequential, interval 0, resources on)"
for run in $(seq 1 "${CRAWL_RUNS:-1}"); do
  [ "${CRAWL_RUNS:-1}" = 1 ] || echo "-- run $run (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  /usr/bin/time -v -o "$work/quillmarsh.time" "$build/bench/crawl_bench" "$start_url" 127.0.0.1 --resources
  time_figures "$work/quillmarsh.time"
done
if [ -n "${CRAWL_PERF:-}" ]; then
  # CRAWL_PERF=<file>: crawls again under perf and prints where the CPU time went, by library and by function.
  perf record -q -e cpu-clock -g -o "$CRAWL_PERF" "$build/bench/crawl_bench" "$start_url" 127.0.0.1 --resources >/dev/null
  echo "-- CPU time by library"
  # awk, not head, picks the first lines: head would end perf early, and pipefail the script.
  perf report -i "$CRAWL_PERF" --no-children --sort dso --stdio 2>/dev/null | awk '/^ +[0-9]/ && ++n <= 12'
  echo "-- CPU time by function (top 25)"
  perf report -i "$CRAWL_PERF" --no-children --sort dso,sym --stdio -g none 2>/dev/null |
    awk '/^ +[0-9]/ && ++n <= 25 { print substr($0, 1, 160) }'
fi
if [ -n "${CRAWL_STRACE:-}" ]; then
  # CRAWL_STRACE=1: crawls again under strace and prints the system calls per checked URL.
  strace -f -c -o "$work/quillmarsh.strace" "$build/bench/crawl_bench" "$start_url" 127.0.0.1 --resources \
    >"$work/quillmarsh.out"
  checked_urls=$(awk '/^urls_checked/ { print $2 }' "$work/quillmarsh.out")
  echo "-- system calls per checked URL ($checked_urls URLs; calls of at least 0.01 per URL)"
  # strace -c lines: % time, seconds, usecs/call, calls, [errors,] name; the last one is the total.
  awk -v n="$checked_urls" '$1 ~ /^[0-9.]+$/ && $4 / n >= 0.01 { printf "%-16s %.2f\n", $NF, $4 / n }' \
    "$work/quillmarsh.strace"
fi
echo "target: at least 1000 URLs/s and under 100 MB peak memory"
