#!/usr/bin/env bash
# The desktop window on a virtual X server: it opens as "Quillmarsh" at
# 1200 x 800, starts the application exactly once, and ends with status 0
# when the window is asked to close. Without a display it writes an "Error: "
# line and also ends with status 0.
# Usage: window_test.sh QUILLMARSH SEND_CLOSE_REQUEST [SCREENSHOT.png]
set -euo pipefail

app=$1
send_close_request=$2
screenshot=${3:-}

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed"
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$work"/*.out "$work"/*.err; do
    [ -s "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

# Waits up to 60 seconds for a command to succeed.
wait_for() {
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The executable is copied into the temporary folder, so the data folder is
# the fallback one below XDG_CONFIG_HOME and nothing is written elsewhere.
cp "$app" "$work/quillmarsh"
export XDG_CONFIG_HOME="$work/config"
# The file chooser's settings stay in memory instead of needing dconf.
export GSETTINGS_BACKEND=memory
unset WAYLAND_DISPLAY

echo "== without a display"
status=0
env -u DISPLAY "$work/quillmarsh" >"$work/nodisplay.out" 2>"$work/nodisplay.err" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status without a display"
grep -q '^Error: ' "$work/nodisplay.err" || fail "no \"Error: \" line without a display"
[ ! -s "$work/nodisplay.out" ] || fail "standard output is not empty without a display"

echo "== on a virtual X server"
# -noreset: by default Xvfb starts over when its last client leaves, and a program started just
# then (the second one below) finds no display, writes its "Error: " line and ends.
Xvfb -displayfd 3 -noreset -screen 0 1400x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
wait_for test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

"$work/quillmarsh" >"$work/app.out" 2>"$work/app.err" &
app_pid=$!

find_window() { window=$(xdotool search --onlyvisible --name '^Quillmarsh$' 2>/dev/null | head -n1) && [ -n "$window" ]; }
wait_for find_window || fail "no visible window titled Quillmarsh"
geometry=$(xwininfo -id "$window")
width=$(awk '/^ *Width:/ {print $2}' <<<"$geometry")
height=$(awk '/^ *Height:/ {print $2}' <<<"$geometry")
[ "$width" = 1200 ] && [ "$height" = 800 ] || fail "window is ${width} x ${height}, not 1200 x 800"

wait_for grep -q '^\[info\] appDir: ' "$work/app.out" || fail "no appDir line"
expected="[info] appDir: $XDG_CONFIG_HOME/Quillmarsh"
[ "$(grep -c '^\[info\] appDir: ' "$work/app.out")" -eq 1 ] || fail "appDir line not written exactly once"
grep -qxF "$expected" "$work/app.out" || fail "expected \"$expected\""

if [ -n "$screenshot" ]; then
  sleep 2  # let the page draw before the picture is taken
  import -window root "$screenshot" || fail "no screenshot"
fi

# Waits for the program to end and checks that it ended well.
expect_clean_exit() {
  for _ in $(seq 600); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "still running after $1"
  status=0
  wait "$app_pid" || status=$?
  app_pid=
  [ "$status" -eq 0 ] || fail "exit status $status after $1"
  [ "$(grep -c '^\[info\] appDir: ' "$work/app.out")" -eq 1 ] || fail "appDir line not written exactly once"
}

echo "== closing the window"
"$send_close_request" "$window" || fail "close request not sent"
expect_clean_exit "the close request"

echo "== SIGTERM closes the window too"
"$work/quillmarsh" >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
wait_for find_window || fail "no visible window titled Quillmarsh"
wait_for grep -q '^\[info\] appDir: ' "$work/app.out" || fail "no appDir line"
kill -TERM "$app_pid"
expect_clean_exit "SIGTERM"
echo "PASS"
