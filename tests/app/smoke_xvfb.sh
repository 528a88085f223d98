#!/usr/bin/env bash
# Smoke run of the real viewer on a virtual X server (the xcb platform):
# start it, let it run a few seconds, check that it is still running, take a
# screenshot into the build directory and check the picture: one window of
# the main frame's size (800x600) with both charts drawn in it (see
# grab_screen.cpp). Exits 77 (skipped) when no X server can be started here.
#   smoke_xvfb.sh QUORVANE GRAB_SCREEN OUT_DIR
set -u
app=$1 grab=$2 out=$3
. "$(dirname "$0")/xvfb.sh"

begin_xvfb_test TERM -br
# The viewer's profile and settings go to the scratch directory: its profile
# under XDG_CONFIG_HOME, configure.dat beside a copy of the executable.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cp "$app" "$work/quorvane"

"$work/quorvane" >"$work/app.log" 2>&1 &
app_pid=$!
sleep 4
if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "FAIL: the viewer ended early"; cat "$work/app.log"
  app_pid=""
  exit 1
fi
if ! "$grab" "$out/smoke_xvfb.png" 800x600; then
  echo "FAIL: no screenshot, or not the viewer's window with its charts (see above)"
  exit 1
fi
echo "screenshot: $out/smoke_xvfb.png"
exit 0
