#!/usr/bin/env bash
# Sets up, builds and runs every test. A private Firebird server on 127.0.0.1 serves the
# tests that need one (login failures, services over TCP); it is always stopped at the end.
# Arguments go to ctest (e.g. -R name, -L label). With --sanitize first, the tests are
# those of the Debug build with the address and undefined-behaviour sanitizers
# (build-sanitize/), where any report the suppressions in tests/sanitizers/ do not
# silence fails its test.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo/build"
setup=()
if [[ ${1:-} == --sanitize ]]; then
  shift
  build="$repo/build-sanitize"
  setup=(--sanitize)
fi
"$repo/scripts/setup.sh" "${setup[@]}"

work="$(mktemp -d "${TMPDIR:-/tmp}/qub-test.XXXXXX")"
xvfb_pid=""
wm_pid=""
cleanup() {
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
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

# The tests of the real main window (label x11) get a virtual X display with a window
# manager. Xvfb picks a free display number itself (-displayfd), as other runs may hold
# some; only those tests read it, from QUB_TEST_DISPLAY.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "test.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[[ -s $work/display ]] || { echo "test.sh: Xvfb gave no display number" >&2; exit 1; }
x_display=":$(head -n1 "$work/display")"
DISPLAY=$x_display openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
export QUB_TEST_DISPLAY="$x_display"

# The programs need no locale of their own; the tests run under a plain one.
unset LC_ALL LC_TIME LC_NUMERIC
export LANG=C.UTF-8
export QT_QPA_PLATFORM=offscreen
# What the programs remember (Qt settings, remembered folders, caches) goes into this run's
# folder, never into the settings of the user who runs the tests.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

"$repo/scripts/check_layers.sh"
"$repo/scripts/check_format.sh"
"$repo/scripts/check_catch.sh"
"$repo/scripts/check_arg.sh"

# ctest runs in the background so that a signal to this script reaches it at once
# (bash would otherwise run the traps only after ctest ended).
ctest --test-dir "$build" --output-on-failure -j2 "$@" &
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
