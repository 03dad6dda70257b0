#!/usr/bin/env bash
# Sets everything up, builds, and runs the desktop client. Without a display it
# starts a virtual one (take a look with scripts/screenshot.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
[ -x /opt/quorvel-node/bin/node ] && export PATH="/opt/quorvel-node/bin:$PATH"
bash scripts/build.sh
source scripts/lib/session.sh
if [ -z "${DISPLAY:-}" ]; then
  start_display
  echo "run: no display, started a virtual one at $DISPLAY"
fi
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || start_session_bus
build/src/quorvel "$@"
