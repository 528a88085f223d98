#!/usr/bin/env bash
# The real viewer on a virtual X server, closed by its close box and ended by
# signals as a desktop ends it (a `kill`, Ctrl+C in its terminal, the end of
# the session). A file named on the command line goes to the recent-file
# list, which the profile must hold after the exit.
#   1. The close box: the exit writes the profile to disk once.
#   2. SIGTERM: the close runs as the Exit command's, the exit status is 0,
#      and the profile holds the recent file and the frame's state.
#   3. SIGINT while the Setup sheet (which opens by itself when no port is
#      chosen) is open: the sheet is cancelled and the close still runs.
#   4. SIGHUP, then SIGTERM while the close waits on a slow disk: the second
#      signal ends the process at once.
# Each run has its own profile, configure.dat and working files in a
# scratch directory that is removed at the end. Exits 77 (skipped) when no X
# server can be started here.
#   exit_signals_xvfb.sh QUORVANE X_WINDOW SYNC_SHIM
set -u
app=$1 xwin=$2 shim=$3
. "$(dirname "$0")/xvfb.sh"

begin_xvfb_test KILL
# The shim is preloaded ahead of a sanitizer's runtime in sanitized builds.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}verify_asan_link_order=0"

failures=0
fail() {
  echo "FAIL: $*"
  [ -f "$run/app.log" ] && sed 's/^/  app: /' "$run/app.log"
  failures=$((failures + 1))
}

# prepare NAME: scratch directory $work/NAME ($run) with its own profile and
# a copy of the executable, so that configure.dat lands there.
prepare() {
  run="$work/$1"
  mkdir -p "$run/config" "$run/runtime" && chmod 700 "$run/runtime"
  cp "$app" "$run/quorvane"
  : >"$run/syncs"
}

# launch DELAY_MS [ARGS...]: starts the viewer of $run, each flush to disk
# made DELAY_MS slower. A background job of a shell may start with SIGINT
# ignored, and the viewer rightly leaves an ignored signal alone, so the
# subshell gives SIGINT its default action back.
launch() {
  local delay=$1; shift
  (
    trap - INT
    export HOME="$run" XDG_CONFIG_HOME="$run/config" XDG_RUNTIME_DIR="$run/runtime"
    export QV_SYNC_LOG="$run/syncs" QV_SYNC_DELAY_MS="$delay" LD_PRELOAD="$shim"
    exec "$run/quorvane" "$@"
  ) >"$run/app.log" 2>&1 &
  app_pid=$!
}

# finish: waits for the viewer (at most 30 s) and sets $status.
finish() {
  for _ in $(seq 1 300); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "the viewer did not end"; kill -KILL "$app_pid"
  fi
  wait "$app_pid"
  status=$?
  app_pid=""
}

profile() { cat "$run/config/Local AppWizard-Generated Applications/Quorvane.ini" 2>/dev/null; }

# 1. The close box: the exit writes the profile to disk once.
prepare closebox
: >"$run/reading.qv"
launch 0 "$run/reading.qv"
if ! "$xwin" wait Quorvane 30; then
  fail "close box: the window did not show"
else
  : >"$run/syncs"  # only the flushes of the exit count
  "$xwin" close Quorvane
  finish
  [ "$status" -eq 0 ] || fail "close box: exit status $status, not 0"
  profile | grep -qxF "File1=$run/reading.qv" || fail "close box: the recent-file list lacks the file"
  # Each write of the profile flushes its new file once (and its lock file,
  # not counted here).
  flushes=$(grep "/Local AppWizard-Generated Applications/" "$run/syncs" | grep -vc '\.lock$')
  echo "close box: $(wc -l <"$run/syncs") flushes at exit, $flushes of them the profile's"
  [ "$flushes" -eq 1 ] || fail "close box: the exit wrote the profile to disk $flushes times, not once"
fi

# 2. SIGTERM: the same close.
prepare term
: >"$run/reading.qv"
launch 0 "$run/reading.qv"
if ! "$xwin" wait Quorvane 30; then
  fail "SIGTERM: the window did not show"
else
  kill -TERM "$app_pid"
  finish
  [ "$status" -eq 0 ] || fail "SIGTERM: exit status $status, not 0"
  profile | grep -qxF "File1=$run/reading.qv" ||
    fail "SIGTERM: the recent-file list lacks the opened file"
  profile | grep -qxF "[CommandBars]" || fail "SIGTERM: the profile lacks the command bars"
  profile | grep -q "NormalLayout" || fail "SIGTERM: the profile lacks the layout"
fi

# 3. SIGINT over the Setup sheet that opened by itself.
prepare setup
launch 0
if ! "$xwin" wait Setup 30; then
  fail "SIGINT: the Setup sheet did not show"
else
  kill -INT "$app_pid"
  finish
  [ "$status" -eq 0 ] || fail "SIGINT: exit status $status, not 0"
  profile | grep -qxF "[CommandBars]" || fail "SIGINT: the profile lacks the command bars"
  [ -f "$run/configure.dat" ] || fail "SIGINT: configure.dat was not written at exit"
fi

# 4. A second signal while the close waits on a slow disk (each flush takes
# 5 s) ends the process at once: it arrives once the close's first flush has
# begun.
prepare again
: >"$run/reading.qv"
launch 5000 "$run/reading.qv"
if ! "$xwin" wait Quorvane 30; then
  fail "second signal: the window did not show"
else
  : >"$run/syncs"
  kill -HUP "$app_pid"
  for _ in $(seq 1 300); do
    [ -s "$run/syncs" ] && break
    sleep 0.1
  done
  if [ ! -s "$run/syncs" ]; then
    fail "second signal: the close never reached the disk"
  fi
  kill -TERM "$app_pid" 2>/dev/null
  finish
  # Ended by SIGTERM itself (128 + 15); a close left to finish gives 0.
  [ "$status" -eq 143 ] || fail "second signal: exit status $status, not 143 (SIGTERM)"
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "PASS"
exit 0
