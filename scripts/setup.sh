#!/usr/bin/env bash
# Installs every Debian and npm package that Quillmarsh needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  build-essential cmake ninja-build pkg-config clang
  clang-format-19 clang-tidy-19 clang-tools-19
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev nlohmann-json3-dev libxml2-dev zlib1g-dev libboost-dev libidn2-dev libicu-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  xvfb xauth x11-utils xdotool imagemagick xdg-utils libx11-dev
  chromium fonts-noto-cjk fonts-noto-color-emoji
  dpkg-dev file lintian desktop-file-utils appstream librsvg2-bin
)
# Node.js may come from another source (with its own npm); Debian's is the fallback.
command -v npm >/dev/null 2>&1 || debian_packages+=(nodejs npm)

scripts/install-packages.sh "${debian_packages[@]}"

# Front-end packages, reinstalled only when the lock file changed.
for dir in frontend e2e; do
  if [ -f "$dir/package-lock.json" ]; then
    stamp="$dir/node_modules/.installed-lock"
    if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
      cp "$dir/package-lock.json" "$stamp"
    fi
  fi
done
