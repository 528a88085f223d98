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
