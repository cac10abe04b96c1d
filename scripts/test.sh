#!/usr/bin/env bash
# Installs what is missing, builds Quillmarsh, runs the linters (scripts/lint.sh)
# and every test: the C++ tests (also under AddressSanitizer and
# UndefinedBehaviorSanitizer), the Debian package's checks, the Windows port's
# tests under Wine, the front end's unit tests and the end-to-end tests in Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

echo "== C++ build and tests"
# Installed under /usr as the package is, so that the package stage reuses this build.
scripts/build.sh build/release -DCMAKE_INSTALL_PREFIX=/usr
echo "== C++ format and static checks, front-end lint"
scripts/lint.sh build/release
ctest --test-dir build/release --output-on-failure -j2 --timeout 300

echo "== Debian package: built from the release build, validated, unpacked and run once"
deb=$(scripts/package.sh --reuse build/release)
packaging/check_package.sh "$deb"

echo "== C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BUILD_WINDOW=OFF -DQM_BUILD_FRONTEND=OFF -DQM_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j2 --timeout 600

# About 23 minutes from an empty folder without ccache (Wine's first start included), measured on
# 2 cores shared with other builds (load about 6): 21 minutes compiling (the page built with npm,
# the application and both programs included), about a minute for the thirteen test programs and
# Quillmarsh.exe's own test under Wine, 45 s for the three journeys.
echo "== Windows port: cross-built with MinGW-w64, its tests under Wine"
scripts/build-windows.sh build/windows -DQM_BUILD_BENCH=OFF
# One program at a time: they share one Wine prefix. The slowest program takes about 40 s under
# load, so a hang is cut off after two minutes. No second attempt: the stalls that one hid were
# a real fault (a cancelled wait that never returned), and a retry would hide the next.
ctest --test-dir build/windows --output-on-failure -j1 --timeout 120
if [ -f e2e/package.json ]; then
  echo "== Windows port: journeys in Chromium against quillmarsh-web.exe under Wine"
  # A profile made in the editor and run, a crawl's result screen, its CSV files (about a minute).
  (cd e2e && QUILLMARSH_WEB=../build/windows/quillmarsh-web QUILLMARSH_WEB_WINDOWS=1 node --test --test-concurrency=1 \
    tests/profile_and_run.test.mjs tests/result_screen.test.mjs tests/reports.test.mjs)
fi

if [ -f frontend/package.json ]; then
  echo "== Front-end unit tests"
  (cd frontend && npm test --silent)
fi

if [ -f e2e/package.json ]; then
  echo "== End-to-end tests in Chromium"
  (cd e2e && npm test --silent)
fi
