#!/usr/bin/env bash
# Sets up, builds and starts the QUB desktop program. Arguments go to qub (an optional
# database name; without one it opens build/bin/qub.dba, created with demo data on first run).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$repo/scripts/setup.sh"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  cat >&2 <<MSG
run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so qub was not started.
Run it on a virtual X display:   xvfb-run -a $repo/scripts/run.sh
or from a desktop session:       $repo/scripts/run.sh
MSG
  exit 1
fi

# The default database is made with a demo shop the first time.
if [[ $# -eq 0 && ! -e $repo/build/bin/qub.dba ]]; then
  "$repo/build/bin/qubctl" create-database "$repo/build/bin/qub.dba" --demo
fi
exec "$repo/build/bin/qub" "$@"
