#!/usr/bin/env bash
# Sets up, builds and runs every test. A private Firebird server on 127.0.0.1 serves the
# tests that need one (login failures, services over TCP); it is always stopped at the end.
# Arguments go to ctest (e.g. -R name, -L label).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$repo/scripts/setup.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/qub-test.XXXXXX")"
cleanup() {
  "$repo/scripts/fbserver.sh" stop "$work/fbserver" || true
  rm -rf "$work"
}
trap cleanup EXIT
# Turn signals into a normal exit so the EXIT trap stops the server.
trap 'exit 130' INT
trap 'exit 143' TERM

server_env="$("$repo/scripts/fbserver.sh" start "$work/fbserver")"
eval "$server_env"
export QUB_TEST_FB_HOST QUB_TEST_FB_PASSWORD QUB_TEST_FB_DIR

# The tests' embedded databases get a lock folder of their own, apart from the server's
# and from any other run; a FIREBIRD root left in the caller's shell would change them too.
mkdir "$work/lock"
export FIREBIRD_LOCK="$work/lock"
unset FIREBIRD

unset LC_ALL
export LANG=C.UTF-8 LC_TIME=de_CH.UTF-8 LC_NUMERIC=C.UTF-8
export QT_QPA_PLATFORM=offscreen

"$repo/scripts/check_layers.sh"

# ctest runs in the background so that a signal to this script reaches it at once
# (bash would otherwise run the traps only after ctest ended).
ctest --test-dir "$repo/build" --output-on-failure -j2 "$@" &
ctest_pid=$!
# ctest leaves its running tests behind when signalled, so they are stopped first.
stop_ctest() {
  pkill -TERM -P "$ctest_pid" 2>/dev/null || true
  kill -TERM "$ctest_pid" 2>/dev/null || true
  wait "$ctest_pid" 2>/dev/null || true
}
trap 'stop_ctest; exit 130' INT
trap 'stop_ctest; exit 143' TERM
status=0
wait "$ctest_pid" || status=$?
exit "$status"
