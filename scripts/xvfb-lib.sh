# Shared by the scripts that need a virtual display.
# start_xvfb WxH: starts Xvfb on a free display, sets DISPLAY and XVFB_PID.
# Xvfb runs in a process group of its own: Ctrl+C in the terminal goes to the
# caller's group, and the display must outlive the programs that use it until
# the caller stops it.
start_xvfb() {
  local size=${1:-1920x1080}
  local fifo monitor=
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  [[ $- == *m* ]] && monitor=1
  set -m
  Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  [ -n "$monitor" ] || set +m
  local num
  read -r -t 10 num <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$num" ]; then
    stop_xvfb
    echo "could not start Xvfb" >&2
    return 1
  fi
  export DISPLAY=":$num"
}

# stop_xvfb: stops the display and waits until it has gone (a signal that
# interrupts the wait does not cut it short). Always succeeds.
stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null
    while kill -0 "$XVFB_PID" 2>/dev/null; do wait "$XVFB_PID" 2>/dev/null; done
  fi
  XVFB_PID=
  return 0
}

# wait_for_window NAME: until a mapped window of that name exists (10 s).
wait_for_window() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
