#!/usr/bin/env bash
# Installs what is missing, builds Quillmarsh and starts it: the window when a
# display is available, otherwise the browser mode, which prints the address
# to open in a browser (options such as --port 8080 are passed on to it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build/release
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/quillmarsh
fi
echo "No display found: starting the browser mode; open the address of the \"[info] url:\" line."
exec build/release/quillmarsh-web "$@"
