#!/usr/bin/env bash
# Installs what QUB needs to build, run and test on Debian 12, then configures and builds it.
# Safe to run again: it installs only missing packages and rebuilds only what changed.
# With --sanitize it builds the Debug configuration with the address and undefined-behaviour
# sanitizers in build-sanitize/ instead of the program's own in build/.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build"
configuration=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [[ ${1:-} == --sanitize ]]; then
  # A Debug build also turns Qt's own checks on (an object's type in a slot call, say).
  build="$repo/build-sanitize"
  configuration=(-DCMAKE_BUILD_TYPE=Debug -DQUB_SANITIZE=ON -DQUB_BENCHMARKS=OFF)
fi

packages=(
  build-essential cmake pkg-config clang-format lld
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  firebird3.0-server-core firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
  libkainjow-mustache-dev libssl-dev
  xvfb xauth openbox xdotool poppler-utils unrtf
  locales fonts-dejavu-core adwaita-icon-theme
  libasan8 libubsan1
)

as_root() {
  if [[ $EUID -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "setup.sh: '$*' needs root; run this script as root" >&2
    exit 1
  fi
}

# One dpkg-query call for all names keeps the "everything present" path fast;
# unknown names print nothing on stdout, so they count as missing.
declare -A installed=()
while read -r name state; do
  [[ $state == installed ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for p in "${packages[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup.sh: installing ${missing[*]}" >&2
  # The server package may try to start its service; a refusal (policy-rc.d, no init) is fine:
  # tests start their own private server with scripts/fbserver.sh.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The program needs no locale of its own. The tests start it under the languages of a
# stock Debian desktop (Bulgarian, English, German) and under de_CH, as the scripts did.
wanted_locales=(bg_BG en_US de_DE de_CH)
missing_locales=()
for l in "${wanted_locales[@]}"; do
  locale -a 2>/dev/null | grep -qixE "$l\.utf-?8" || missing_locales+=("$l")
done
if ((${#missing_locales[@]})); then
  for l in "${missing_locales[@]}"; do
    if ! grep -qxE "$l\.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$l.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    fi
  done
  as_root locale-gen
fi

# Configure once; later builds re-run CMake by themselves when a CMakeLists changes.
# A cache without build files (an interrupted first configure) is configured again.
if [[ ! -f $build/CMakeCache.txt ]] ||
   [[ ! -f $build/Makefile && ! -f $build/build.ninja ]]; then
  cmake -S "$repo" -B "$build" "${configuration[@]}"
fi
cmake --build "$build" -j2
