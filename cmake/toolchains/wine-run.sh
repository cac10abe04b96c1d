#!/bin/sh
# Runs a Windows program under Wine, as CTest does with the cross-built tests:
#   wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# Wine keeps its Windows installation in PREFIX and makes it on the first start
# (tens of seconds); concurrent first starts wait for that one. No display is
# needed. The programs see the zone Europe/Berlin (Wine takes the system's zone
# from TZ), so that local time has summer time and an offset to show.
set -eu
prefix=$(realpath -m "$1")
shift
wine=${QM_WINE:-/usr/lib/wine/wine64}
# No Mono or Gecko: console programs need neither, and fetching them cannot work here.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=Europe/Berlin
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  flock "$prefix/.setup-lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] ||
    { "$1" wineboot --init && "${1%/*}/wineserver" -w; } >"$WINEPREFIX/setup.log" 2>&1' sh "$wine" ||
    { cat "$prefix/setup.log" >&2; exit 1; }
fi
exec "$wine" "$@"
