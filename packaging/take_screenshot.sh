#!/usr/bin/env bash
# Takes the screenshot that the AppStream metadata shows (screenshots/home.png, to be
# published at the address the metadata names): the real window on a virtual X server, on
# a fresh home folder holding the sample profile of screenshots/home_profile.json.
# Usage: packaging/take_screenshot.sh BIN_DIR   (the folder of quillmarsh and quillmarsh-web)
set -euo pipefail
bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" GSETTINGS_BACKEND=memory
unset XDG_CONFIG_HOME WAYLAND_DISPLAY

# Runs a test every 0.1 s for up to 60 s.
within_a_minute() {
  for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
  echo "take_screenshot: gave up waiting for: $*" >&2
  return 1
}

# The sample profile goes in through the browser mode's commands.
"$bin/quillmarsh-web" --port 0 >"$work/web.out" &
pids+=($!)
within_a_minute grep -q '^\[info\] url: ' "$work/web.out"
url=$(sed -n 's/^\[info\] url: //p' "$work/web.out")
curl --fail --silent --show-error --noproxy 127.0.0.1 -H "X-Quillmarsh-Token: ${url##*token=}" \
  -H 'Content-Type: application/json' --data-binary @"$here/screenshots/home_profile.json" \
  "${url%%/\?*}/api/call" >/dev/null
kill "${pids[0]}"

Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
within_a_minute test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
"$bin/quillmarsh" >/dev/null &
pids+=($!)
find_window() { window=$(xdotool search --onlyvisible --name '^Quillmarsh$' | head -n1) && [ -n "$window" ]; }
within_a_minute find_window
# The page has settled when two frames a second apart are equal and it has drawn something.
settled() {
  sleep 1
  import -window "$window" "$work/now.png"
  changed=$(compare -metric AE "$work/now.png" "$work/before.png" null: 2>&1) || true
  mv "$work/now.png" "$work/before.png"
  [ "$changed" = 0 ] && [ "$(identify -format %k "$work/before.png")" -gt 16 ]
}
import -window "$window" "$work/before.png"
within_a_minute settled
convert "$work/before.png" -strip "$here/screenshots/home.png"
echo "$here/screenshots/home.png"
