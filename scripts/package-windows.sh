#!/usr/bin/env bash
# Writes the portable Windows package Quillmarsh-<version>-windows-x64.zip and prints its path:
# a folder Quillmarsh holding Quillmarsh.exe (its data folder "data" is made beside it on first
# use) and a short read-me in Japanese.
#   scripts/package-windows.sh [DIR]   builds Quillmarsh.exe in DIR (build/windows), configured
#                                      by scripts/build-windows.sh when it is not yet
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/windows}

scripts/install-packages.sh zip
if [ ! -f "$dir/CMakeCache.txt" ]; then
  scripts/build-windows.sh "$dir"
fi
cmake --build "$dir" --parallel "$(nproc)" --target quillmarsh >/dev/null

version=$(sed -n 's/^project(Quillmarsh VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
package="$dir/packages/Quillmarsh-$version-windows-x64.zip"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/Quillmarsh"
# Without its symbols the program is a third of the size; the build keeps them.
x86_64-w64-mingw32-strip -o "$stage/Quillmarsh/Quillmarsh.exe" "$dir/Quillmarsh.exe"
# Notepad reads UTF-8 with a byte-order mark and Windows line ends everywhere.
{
  printf '\xef\xbb\xbf'
  sed -e "s/@VERSION@/$version/" -e 's/$/\r/' packaging/windows/readme-ja.txt
} >"$stage/Quillmarsh/README-ja.txt"

mkdir -p "$dir/packages"
rm -f "$package"
# Fixed times and no extra attributes: the same build gives the same archive.
find "$stage/Quillmarsh" -exec touch -d "@$(git log -1 --format=%ct)" {} +
(cd "$stage" && zip -q -X -r "$OLDPWD/$package" Quillmarsh)
echo "$package"
