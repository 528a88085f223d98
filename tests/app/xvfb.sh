# Sourced by the scripts that run the real viewer on a virtual X server.
#
# start_xvfb WORKDIR [Xvfb options...]
#   Starts Xvfb on a free display (Xvfb names it through -displayfd), sets
#   xvfb_pid and exports DISPLAY and QT_QPA_PLATFORM=xcb. Returns non-zero,
#   with Xvfb's log on standard output, when no server came up. The caller
#   kills "$xvfb_pid" when it is done.
start_xvfb() {
  local work=$1
  shift
  exec 3<>"$work/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 "$@" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local display=""
  for _ in $(seq 1 50); do
    display=$(head -n1 "$work/displayfd" 2>/dev/null | tr -d '[:space:]')
    [ -n "$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  exec 3>&-
  if [ -z "$display" ]; then
    cat "$work/xvfb.log"
    return 1
  fi
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
}

# begin_xvfb_test APP_SIGNAL [Xvfb options...]
#   The start of a test that runs the viewer on a virtual X server. Skips
#   (exit 77) when Xvfb is not installed or does not start. Makes the scratch
#   directory $work; at exit it sends APP_SIGNAL to "$app_pid" when that is
#   set, stops the X server and removes $work.
begin_xvfb_test() {
  xvfb_app_signal=$1
  shift
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed"
    exit 77
  fi
  work=$(mktemp -d)
  app_pid=""
  xvfb_pid=""
  trap end_xvfb_test EXIT
  if ! start_xvfb "$work" "$@"; then
    echo "SKIP: could not start Xvfb"
    exit 77
  fi
}

end_xvfb_test() {
  if [ -n "$app_pid" ]; then kill -"$xvfb_app_signal" "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
