# A private X display and D-Bus session for the tests and the screenshot script.
# Source it, then call start_display and start_session_bus; both stop on exit.

_qv_cleanup_pids=()
_qv_cleanup_groups=()
_qv_cleanup() {
  for group in "${_qv_cleanup_groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
  for pid in "${_qv_cleanup_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap _qv_cleanup EXIT

start_display() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${QV_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  _qv_cleanup_pids+=($!)
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number"
}

start_session_bus() {
  local out
  out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null)
  export DBUS_SESSION_BUS_ADDRESS=$(echo "$out" | sed -n 1p)
  _qv_cleanup_pids+=($(echo "$out" | sed -n 2p))
}
