#!/usr/bin/env bash
# Cross-builds the Windows port with MinGW-w64 into build/windows (or the folder
# given as $1; further arguments go to CMake) and readies Wine for its tests:
#   scripts/build-windows.sh && ctest --test-dir build/windows
# Installs the Debian packages it needs first; idempotent like scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/windows}
shift || true

scripts/install-packages.sh cmake ninja-build g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev googletest \
  nlohmann-json3-dev libboost-dev

cmake -S . -B "$dir" -G Ninja --toolchain cmake/toolchains/windows-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQM_WERROR=ON "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
# Wine's first start makes its prefix; done here, the tests' time limits do not pay for it.
cmake/toolchains/wine-run.sh "$dir/wine-prefix" cmd /c exit
