#!/usr/bin/env bash
# Installs what is missing, builds Quillmarsh and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build/release
exec build/release/quillmarsh
