#!/usr/bin/env bash
# Builds the Debian package of QUB with CPack and checks it with lintian.
#   scripts/package.sh              sets up and builds build/ first (scripts/setup.sh)
#   scripts/package.sh BUILD_DIR    packages an already configured build folder
# The package lands in BUILD_DIR/package/qub_<version>_<arch>.deb.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [[ $# -ge 1 ]]; then
  build="$(cd "$1" && pwd)"
else
  "$repo/scripts/setup.sh"
  build="$repo/build"
fi

as_root() {
  if [[ $EUID -eq 0 ]]; then "$@"; else sudo "$@"; fi
}
missing=()
command -v lintian >/dev/null 2>&1 || missing+=(lintian)
command -v desktop-file-validate >/dev/null 2>&1 || missing+=(desktop-file-utils)
if ((${#missing[@]})); then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The menu entry as the desktop reads it.
desktop-file-validate "$repo/dist/qub.desktop"

cmake --build "$build" --target qub qubctl qub_changelog qub_manpages
rm -rf "$build/package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package"
deb=$(ls "$build"/package/qub_*.deb)
# Errors and warnings fail the script; what is intended is overridden in
# dist/lintian-overrides, each with its reason.
lintian --fail-on error,warning --display-info "$deb"
echo "package.sh: $deb"
