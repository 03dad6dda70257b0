#!/usr/bin/env bash
# Builds and runs every benchmark on a private virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR=$BUILD_DIR bash scripts/build.sh >/dev/null
source scripts/lib/session.sh
start_display
start_session_bus
export XDG_DATA_HOME=$(mktemp -d) XDG_CACHE_HOME=$(mktemp -d)
echo "== command channel (bridge_bench)"
"$BUILD_DIR/bench/bridge/bridge_bench" 2>/dev/null
echo "== embedded web client (assets_bench)"
"$BUILD_DIR/bench/assets/assets_bench"
echo "== message list in Chromium against the local service (messageList.bench.ts)"
(cd web && npx tsx ../bench/message-list/messageList.bench.ts 2>/dev/null | grep -v '^{')
