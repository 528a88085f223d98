#!/usr/bin/env bash
# How long the viewer lingers after its window is closed, and how many times
# it flushes to disk on the way out. Each run starts the real viewer on a
# virtual X server in a scratch directory (its own profile and
# configure.dat). Started as a user starts it, with no port chosen yet, the
# viewer opens its Setup sheet by itself; the run cancels it, then closes the
# main window as its close box does and takes the time from that close to
# the end of the process. That exit writes the profile (command bars, layout,
# recent-file list) and configure.dat. Every flush (fsync, fdatasync,
# msync) is made DELAY_MS slower, as on a busy disk, an SD card or a network home.
#   exit_measure.sh BUILD_DIR [RUNS=7] [DELAY_MS=40]
# BUILD_DIR is a normal build (it needs app/quorvane and, from tests/app,
# x_window and libsync_shim.so). Prints one line per run, then min, median
# and max.
set -u
. "$(dirname "$0")/../../tests/app/xvfb.sh"
build=$(cd "$1" && pwd)
runs=${2:-7}
delay=${3:-40}
app="$build/app/quorvane"
xwin="$build/tests/app/x_window"
shim="$build/tests/app/libsync_shim.so"
for f in "$app" "$xwin" "$shim"; do
  [ -e "$f" ] || { echo "missing: $f (build the normal tree first)"; exit 2; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 2; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" || { echo "could not start Xvfb"; exit 2; }

now() { date +%s.%N; }
times=()
echo "flushes slowed by $delay ms; $runs runs"
for i in $(seq 1 "$runs"); do
  run="$work/run$i"
  mkdir -p "$run/config" "$run/runtime" && chmod 700 "$run/runtime"
  cp "$app" "$run/quorvane"
  (
    export HOME="$run" XDG_CONFIG_HOME="$run/config" XDG_RUNTIME_DIR="$run/runtime"
    export QV_SYNC_LOG="$run/syncs" QV_SYNC_DELAY_MS="$delay" LD_PRELOAD="$shim"
    exec "$run/quorvane"
  ) >"$run/app.log" 2>&1 &
  pid=$!
  if ! "$xwin" wait Setup 30; then
    echo "run $i: the Setup sheet did not show"; kill "$pid"; wait "$pid"; exit 1
  fi
  "$xwin" close Setup
  sleep 0.5
  : >"$run/syncs"  # only the flushes of the exit count
  start=$(now)
  "$xwin" close Quorvane
  wait "$pid"
  status=$?
  end=$(now)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  n=$(wc -l <"$run/syncs")
  printf 'run %d: exit status %d, %.3f s from close to end, %d flushes\n' "$i" "$status" "$t" "$n"
  times+=("$t")
done
sorted=$(printf '%s\n' "${times[@]}" | sort -g)
min=$(echo "$sorted" | head -n1)
max=$(echo "$sorted" | tail -n1)
median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
printf 'close to end: min %.3f s, median %.3f s, max %.3f s\n' "$min" "$median" "$max"
