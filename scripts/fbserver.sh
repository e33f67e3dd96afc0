#!/usr/bin/env bash
# A private Firebird 3 server on 127.0.0.1 for tests: its own root, security database,
# lock folder and port, so the system's /etc/firebird and /var/lib/firebird stay untouched.
#
#   scripts/fbserver.sh start DIR   prints QUB_TEST_FB_HOST=, QUB_TEST_FB_PASSWORD=, QUB_TEST_FB_DIR=
#   scripts/fbserver.sh stop DIR
#
# QUB_TEST_FB_PORT overrides the port (3051, beside a system server's 3050).
set -euo pipefail

fb_lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
fb_secdb=/var/lib/firebird/3.0/system/security3.fdb
fb_server=/usr/sbin/firebird
port="${QUB_TEST_FB_PORT:-3051}"

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[[ $# -eq 2 ]] || usage
cmd=$1
mkdir -p "$2"
dir="$(cd "$2" && pwd)"
pidfile="$dir/firebird.pid"

port_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

# A pid counts only while it is a live (not zombie) firebird process; pids get reused.
server_alive() {
  local pid=$1 state
  [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$fb_server" ]] || return 1
  state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) || return 1
  [[ $state != Z ]]
}

print_env() {
  printf 'QUB_TEST_FB_HOST=%q\n' "127.0.0.1/$port"
  printf 'QUB_TEST_FB_PASSWORD=%q\n' "$(cat "$dir/sysdba.password")"
  printf 'QUB_TEST_FB_DIR=%q\n' "$dir/db"
}

make_root() {
  mkdir -p "$dir/db" "$dir/lock"
  local l
  for l in plugins firebird.msg UDF; do
    ln -sfn "$fb_lib/$l" "$dir/$l"
  done
  # The engine does not load the character sets from a linked libfbintl.so ("CHARACTER SET
  # WIN1251 is not defined"), so intl is a folder of its own with a copy of the library.
  [[ -L $dir/intl ]] && rm -f "$dir/intl"
  mkdir -p "$dir/intl"
  ln -sfn "$fb_lib/intl/fbintl.conf" "$dir/intl/fbintl.conf"
  cp "$fb_lib/intl/libfbintl.so" "$dir/intl/libfbintl.so"
  cp -L "$fb_lib/plugins.conf" "$dir/plugins.conf"
  cat >"$dir/firebird.conf" <<CONF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $dir/security3.fdb
# Srp256 and Srp share the Srp user list; Legacy_Auth is not needed since SYSDBA is an Srp user.
AuthServer = Srp256, Srp
UserManager = Srp
WireCrypt = Enabled
UdfAccess = None
CONF
  cat >"$dir/databases.conf" <<CONF
security.db = $dir/security3.fdb
CONF
  # Only a fresh copy gets a new password, so a reused DIR keeps what its tests were told.
  if [[ ! -f $dir/security3.fdb || ! -s $dir/sysdba.password ]]; then
    cp "$fb_secdb" "$dir/security3.fdb"
    chmod 600 "$dir/security3.fdb"
    local pw
    pw="${QUB_TEST_FB_PASSWORD:-qubtest-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')}"
    # Embedded isql on the copy itself: no server is running yet and no password is checked.
    FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" isql-fb -q -b -user SYSDBA "$dir/security3.fdb" <<SQL >"$dir/setpw.log" 2>&1 \
      || { cat "$dir/setpw.log" >&2; echo "fbserver.sh: could not set the SYSDBA password" >&2; exit 1; }
create or alter user SYSDBA password '$pw' using plugin Srp;
commit;
SQL
    (umask 077 && printf '%s\n' "$pw" >"$dir/sysdba.password")
  fi
}

start() {
  if [[ -f $pidfile ]] && server_alive "$(cat "$pidfile")"; then
    port=$(cat "$dir/firebird.port" 2>/dev/null || echo "$port")
    echo "fbserver.sh: already running (pid $(cat "$pidfile")) on 127.0.0.1/$port" >&2
    print_env
    return
  fi
  if port_answers; then
    echo "fbserver.sh: 127.0.0.1:$port is already in use; set QUB_TEST_FB_PORT to another port" >&2
    exit 1
  fi
  make_root
  # Background jobs of a script ignore SIGINT, so a Ctrl-C in the caller leaves the stop to it.
  FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" "$fb_server" </dev/null >"$dir/firebird.out" 2>&1 &
  local pid=$!
  echo "$pid" >"$pidfile"
  echo "$port" >"$dir/firebird.port"
  local i
  for ((i = 0; i < 150; i++)); do
    if port_answers && server_alive "$pid"; then
      echo "fbserver.sh: firebird pid $pid listening on 127.0.0.1/$port, root $dir" >&2
      print_env
      return
    fi
    if ! server_alive "$pid"; then break; fi
    sleep 0.1
  done
  echo "fbserver.sh: the server did not come up on 127.0.0.1:$port" >&2
  cat "$dir/firebird.out" >&2 || true
  stop
  exit 1
}

stop() {
  [[ -f $pidfile ]] || { echo "fbserver.sh: no server recorded in $dir" >&2; return 0; }
  local pid i
  pid=$(cat "$pidfile")
  if server_alive "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 100; i++)); do
      server_alive "$pid" || break
      sleep 0.1
    done
    if server_alive "$pid"; then
      kill -KILL "$pid" 2>/dev/null || true
      for ((i = 0; i < 50; i++)); do
        server_alive "$pid" || break
        sleep 0.1
      done
    fi
  fi
  rm -f "$pidfile"
  echo "fbserver.sh: stopped" >&2
}

case $cmd in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
