# Shared by the scripts that need a virtual display.
# start_xvfb WxH: starts Xvfb on a free display, sets DISPLAY and XVFB_PID.
start_xvfb() {
  local size=${1:-1920x1080}
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local num
  read -r -t 10 num <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$num" ]; then
    echo "could not start Xvfb" >&2
    return 1
  fi
  export DISPLAY=":$num"
}

stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=
}

# wait_for_window NAME: until a mapped window of that name exists (10 s).
wait_for_window() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
