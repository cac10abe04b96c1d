#!/usr/bin/env bash
# Builds the Debian package quillmarsh_<version>_amd64.deb with CPack and prints its path.
#   scripts/package.sh [DIR [CMAKE_ARGS...]]  a Release build of its own in DIR (build/package)
#   scripts/package.sh --reuse DIR            packages what DIR has built already (the tests do
#                                             this to save a second compile); DIR must have been
#                                             configured with -DCMAKE_INSTALL_PREFIX=/usr
# Install the package with: apt install ./quillmarsh_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --reuse ]; then
  dir=${2:?"--reuse needs the build folder"}
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$dir/CMakeCache.txt")
  if [ "$prefix" != /usr ]; then
    echo "package: $dir installs to \"$prefix\", not /usr; configure it with -DCMAKE_INSTALL_PREFIX=/usr" >&2
    exit 1
  fi
else
  dir=${1:-build/package}
  shift || true
  # Debian's hardening flags (fortified functions, stack protector, read-only relocations
  # bound at start), with Release's optimisation and no debug information in the package.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
  cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  # Installed under /usr, which the programs know at compile time (an installed program keeps
  # its data in ~/.config/Quillmarsh). Only what the package holds is built: CPack's install
  # step does not build the tests first.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DQM_WERROR=ON -DQM_BUILD_BENCH=OFF "$@" >/dev/null
fi

cmake --build "$dir" --parallel "$(nproc)" --target quillmarsh quillmarsh-web qm_icons >/dev/null
rm -f "$dir"/packages/quillmarsh_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/packages/quillmarsh_*.deb
