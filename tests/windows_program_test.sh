#!/usr/bin/env bash
# Quillmarsh.exe under Wine as a user starts it from its own folder, with the stand-in program
# registered as Edge in the App Paths: the page is served, "Edge" gets the app window's command
# line with a profile in the data folder made beside the program, and once the page has been
# open and that window closes, the program ends with status 0.
# Usage: windows_program_test.sh QUILLMARSH.EXE STAND_IN.EXE WINE_RUN PREFIX
set -euo pipefail

exe=$1
stand_in=$2
wine_run=$3
prefix=$4
key='HKCU\Software\Microsoft\Windows\CurrentVersion\App Paths\msedge.exe'

# Below the home folder: a program in a temporary folder keeps its data elsewhere.
folder=$(mktemp -d "$HOME/qm-windows-program-XXXXXX")
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null || true
  "$wine_run" "$prefix" reg delete "$key" /f >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  cat "$folder/out" 2>/dev/null || true
  exit 1
}

cp "$exe" "$folder/Quillmarsh.exe"
"$wine_run" "$prefix" reg add "$key" /ve /d "Z:$(echo "$stand_in" | tr / '\\')" /f >/dev/null
# The stand-in records its arguments and stays open for 4 seconds.
export QM_STAND_IN_RECORD="$folder/arguments" QM_STAND_IN_MS=4000

(cd "$folder" && exec "$wine_run" "$prefix" ./Quillmarsh.exe) >"$folder/out" 2>&1 &
program_pid=$!
for _ in $(seq 600); do
  grep -q '^\[info\] url: ' "$folder/out" && break
  kill -0 "$program_pid" 2>/dev/null || fail "Quillmarsh.exe ended before serving"
  sleep 0.1
done
url=$(sed -n 's/^\[info\] url: \(.*\)\r$/\1/p' "$folder/out")
[ -n "$url" ] || fail "no address within 60 seconds"

# The page's event stream, open for two seconds as the app window's page would be.
port=$(echo "$url" | sed 's|^http://127.0.0.1:\([0-9]*\)/.*|\1|')
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /api/events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%s\r\n\r\n' "${url##*token=}" "$port" >&3
read -r -t 10 status_line <&3 || fail "the event stream did not answer"
[[ $status_line == "HTTP/1.1 200"* ]] || fail "the event stream answered: $status_line"
sleep 2
exec 3>&-

# The window closes when the stand-in ends; the program follows within the poll interval.
for _ in $(seq 300); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "Quillmarsh.exe still runs 30 seconds after its window closed"
wait "$program_pid" && status=0 || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "Quillmarsh.exe ended with status $status"

data="Z:$(echo "$folder" | tr / '\\')\\data"
expected=$(printf '%s\n' "--app=$url" "--user-data-dir=$data\\edge-profile" "--window-size=1200,800")
[ "$(cat "$folder/arguments")" = "$expected" ] || fail "Edge's arguments: $(cat "$folder/arguments")"
[ -d "$folder/data/profiles" ] || fail "no data folder beside the program"
grep -qF "[info] appDir: $data" "$folder/out" || fail "another data folder: $(cat "$folder/out")"
echo "PASS: served, shown by Edge, ended with its window"
