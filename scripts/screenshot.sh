#!/usr/bin/env bash
# Starts the client on a virtual display and saves a screenshot of its window.
# Usage: scripts/screenshot.sh [output.png] [seconds to wait, default 6]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-screenshot.png}
wait_s=${2:-6}
[ -x build/src/quorvel ] || bash scripts/build.sh
source scripts/lib/session.sh
# The profile folders made here go when the script ends, after the client has
# stopped writing into them; folders the caller gave are left alone.
made=()
for name in XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR; do
  if [ -z "${!name:-}" ]; then
    folder=$(mktemp -d)
    made+=("$folder")
    export "$name=$folder"
  fi
done
chmod 700 "$XDG_RUNTIME_DIR"
cleanup() {
  _qv_cleanup
  wait 2>/dev/null || true
  rm -rf "${made[@]}"
}
trap cleanup EXIT
QV_SCREEN=1280x800x24 start_display
start_session_bus
build/src/quorvel >/dev/null 2>&1 &
app=$!
_qv_cleanup_pids+=($app)
sleep "$wait_s"
import -window root "$out"
echo "screenshot: $out"
