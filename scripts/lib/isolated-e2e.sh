#!/usr/bin/env bash
# Runs end-to-end files in a network namespace of their own (a loopback on
# which the fixed port 5080 is free), with their own Xvfb display, D-Bus
# session and XDG_RUNTIME_DIR, so several such runs can overlap on one
# machine. Needs root (or the right to unshare the network namespace).
# Usage (from the repository): bash scripts/lib/isolated-e2e.sh <vitest arguments...>
set -uo pipefail
if [ -z "${_QV_OWN_NETWORK:-}" ]; then
  exec env _QV_OWN_NETWORK=1 unshare -n bash "$0" "$@"
fi
cd "$(dirname "$0")/../.."
ip link set lo up
# WebRTC gathers no candidates on a machine with nothing but a loopback, so
# voice between two pages would never connect: a veth pair inside the
# namespace gives it an interface that reaches nowhere.
ip link add qv0 type veth peer name qv1 && ip addr add 10.203.0.1/24 dev qv0 && ip link set qv0 up && ip link set qv1 up
source scripts/lib/session.sh
start_display
start_session_bus
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"; _qv_cleanup' EXIT
cd web && npx vitest run --config ../tests/e2e/vitest.config.mts "$@"
