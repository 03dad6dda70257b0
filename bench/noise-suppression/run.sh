#!/usr/bin/env bash
# The noise-suppression benchmark on a private display: builds the test shell
# (the real one around the e2e-mode web client), then measures in Chromium and
# in the shell.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR=$BUILD_DIR BUILD_TARGETS=quorvel-e2e bash scripts/build.sh >/dev/null
source scripts/lib/session.sh
start_display
start_session_bus
export QUORVEL_E2E_BINARY=${QUORVEL_E2E_BINARY:-$PWD/$BUILD_DIR/src/quorvel-e2e}
(cd web && npx tsx ../bench/noise-suppression/noiseSuppression.bench.ts)
