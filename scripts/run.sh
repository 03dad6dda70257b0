#!/usr/bin/env bash
# Sets everything up, builds, starts the local test service (unless
# QUORVEL_NO_LOCAL_SERVICE=1) and runs the desktop client. Without a display it
# starts a virtual one (take a look with scripts/screenshot.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
[ -x /opt/quorvel-node/bin/node ] && export PATH="/opt/quorvel-node/bin:$PATH"
bash scripts/build.sh
source scripts/lib/session.sh
if [ "${QUORVEL_NO_LOCAL_SERVICE:-0}" != 1 ]; then
  port=${QUORVEL_LOCAL_SERVICE_PORT:-5080}
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    # Its own process group, so stopping it also stops the runtime npm starts.
    setsid npm start --silent --workspace local-service -- --port "$port" &
    _qv_cleanup_groups+=($!)
    echo "run: local service on http://127.0.0.1:$port (demo users alice, bob, carol, dave; password <name>-password)"
  fi
fi
if [ -z "${DISPLAY:-}" ]; then
  start_display
  echo "run: no display, started a virtual one at $DISPLAY"
fi
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || start_session_bus
build/src/quorvel "$@"
