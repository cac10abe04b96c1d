#!/bin/sh
# Runs a Windows program under Wine as if it were a program of this system, for callers that
# start and stop programs the POSIX way (the end-to-end journeys):
#   wine-program.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# SIGTERM and SIGINT reach the program as Ctrl-C, which it takes as the request to stop;
# the exit status is the program's.
set -u
"$(dirname "$0")/wine-run.sh" "$@" &
program=$!
trap 'kill -INT "$program" 2>/dev/null' TERM INT
while :; do
  wait "$program"
  status=$?
  # A trap interrupts the wait (status above 128) while the program still runs: wait again.
  kill -0 "$program" 2>/dev/null || exit "$status"
done
