#!/usr/bin/env bash
# Checks a built package: its menu entry and AppStream metadata as installed, Debian's policy
# (lintian, no errors), then the unpacked quillmarsh-web run once as the installed program
# (tests/installed_program.test.mjs).
# Usage: packaging/check_package.sh QUILLMARSH.deb
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# Unpacked beside the package rather than in a temporary folder, where no program would
# write beside itself anyway: the data folder rule is what the run must show.
root="$(dirname "$deb")/root"
rm -rf "$root"
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"

echo "== menu entry, icon and AppStream metadata"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate-tree --no-net "$root"

echo "== lintian"
lintian --fail-on error --display-info "$deb"

echo "== the command-line program"
grep -q "quillmarsh-cli run PROFILE" <<<"$("$root/usr/bin/quillmarsh-cli" --help)"
test -s "$root/usr/share/man/man1/quillmarsh-cli.1.gz"

echo "== the installed program"
QM_PACKAGE_ROOT="$root" node --test "$here/tests/installed_program.test.mjs"
