#!/usr/bin/env bash
# Window start-up: the time from starting the window program to its page being ready, on a
# virtual X server. Each run starts with a fresh home folder (the home screen of a first start,
# no caches), or with HOMES=one all runs share one, so that runs after the first are warm.
#
# Once the window is mapped, frames of it are taken with xwd as fast as they come, for 5 s.
# "Mapped" is the first frame; "ready" is the first frame from which on every frame equals the
# last one (a run whose last frames still change says "unsettled"). The time between frames,
# printed, bounds the error.
# Usage: bench/window_start.sh [QUILLMARSH] [RUNS]   (default: the installed quillmarsh, 5 runs)
set -euo pipefail
app=${1:-$(command -v quillmarsh || true)}
runs=${2:-5}
watch_ms=5000
for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "window_start: $tool is missing (packages xvfb, xdotool, x11-apps)" >&2; exit 1; }
done
[ -x "$app" ] || { echo "window_start: no window program; name it, or install the package" >&2; exit 1; }

work=$(mktemp -d)
started=()  # Xvfb and the program under test, ended on exit
trap 'for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
started+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export GSETTINGS_BACKEND=memory
unset WAYLAND_DISPLAY XDG_CONFIG_HOME

# Sets `elapsed` to the milliseconds since `start`, without starting a process.
start=0
measure() { local now=${EPOCHREALTIME/[.,]/}; elapsed=$(((now - start) / 1000)); }

printf '%-4s %10s %10s %16s\n' run mapped_ms ready_ms frame_gap_ms
for run in $(seq "$runs"); do
  frames="$work/frames$run"
  home="$work/home$run"
  [ "${HOMES:-fresh}" = one ] && home="$work/home"
  mkdir -p "$frames" "$home"
  start=${EPOCHREALTIME/[.,]/}
  HOME="$home" "$app" >"$work/app.out" 2>"$work/app.err" &
  app_pid=$!
  started+=("$app_pid")
  window=
  until [ -n "$window" ]; do  # xdotool's own --sync looks only every half second
    window=$(xdotool search --onlyvisible --name '^Quillmarsh$' 2>/dev/null | head -n1) || true
    measure
    [ "$elapsed" -lt 60000 ] || { echo "run $run: no window within a minute" >&2; exit 1; }
  done
  until_ms=$((elapsed + watch_ms))
  while [ "$elapsed" -lt "$until_ms" ]; do
    xwd -silent -id "$window" >"$frames/$elapsed" 2>/dev/null || rm -f "$frames/$elapsed"
    measure
  done
  kill -TERM "$app_pid"
  wait "$app_pid" || true
  mapfile -t times < <(ls "$frames" | sort -n)
  [ ${#times[@]} -ge 2 ] || { echo "run $run: no window frames" >&2; exit 1; }
  last=${times[-1]}
  ready=unsettled
  for ((i = ${#times[@]} - 2; i >= 0; i--)); do
    cmp -s "$frames/${times[i]}" "$frames/$last" || break
    ready=${times[i]}
  done
  gap=$(((last - times[0]) / (${#times[@]} - 1)))
  printf '%-4s %10s %10s %16s\n' "$run" "${times[0]}" "$ready" "$gap"
  rm -rf "$frames"
done
