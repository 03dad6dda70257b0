#!/usr/bin/env bash
# Builds and runs every benchmark on a private virtual display, then prints
# one table of their figures (no pass or fail). The start-up and memory
# figures compare the real shell with Debian's Chromium (--app) showing the
# same build; they need the port of the build's API origin free (5080 by
# default; a build with another QUORVEL_API_ORIGIN, in BUILD_DIR, avoids a
# port that other work holds).
#   QUORVEL_BENCH_ONLY          a comma list of bridge,assets,message-list,voice,startup,memory,traffic,bundle
#   QUORVEL_BENCH_RUNS          start-up runs per program (default 7)
#   QUORVEL_BENCH_SOAK_MINUTES  minutes of one live message a second (default 10)
#   QUORVEL_BENCH_VOICE_RUNS    voice joins and switches timed per pass (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
export BUILD_DIR
BUILD_DIR=$BUILD_DIR bash scripts/build.sh >/dev/null
source scripts/lib/session.sh
start_display
start_session_bus
export XDG_DATA_HOME=$(mktemp -d) XDG_CACHE_HOME=$(mktemp -d)
figures=$(mktemp -d)
trap 'rm -rf "$figures" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"; _qv_cleanup' EXIT
only=",${QUORVEL_BENCH_ONLY:-bridge,assets,message-list,voice,startup,memory,traffic,bundle},"
wanted() { [[ $only == *",$1,"* ]]; }
client_parts=$(tr ',' '\n' <<<"$only" | grep -xE 'startup|memory|traffic|bundle' | paste -sd, || true)

if wanted bridge; then
  echo "== command channel (bridge_bench)" >&2
  "$BUILD_DIR/bench/bridge/bridge_bench" --benchmark_out="$figures/bridge.json" --benchmark_out_format=json >"$figures/bridge.txt" 2>/dev/null
fi
if wanted assets; then
  echo "== embedded web client (assets_bench)" >&2
  "$BUILD_DIR/bench/assets/assets_bench" --benchmark_out="$figures/assets.json" --benchmark_out_format=json >"$figures/assets.txt" 2>/dev/null
fi
if wanted message-list; then
  echo "== message list in Chromium against the local service (messageList.bench.ts)" >&2
  (cd web && npx tsx ../bench/message-list/messageList.bench.ts 2>/dev/null | tail -n 1 >"$figures/message-list.json")
fi
if wanted voice; then
  echo "== voice join and switch in Chromium against the local media server (voice.bench.ts)" >&2
  (cd web && npx tsx ../bench/voice/voice.bench.ts | tail -n 1 >"$figures/voice.json")
fi
if [ -n "$client_parts" ]; then
  echo "== the shell beside Chromium: $client_parts (client.bench.ts)" >&2
  (cd web && QUORVEL_BENCH_ONLY=$client_parts QUORVEL_BENCH_OUT="$figures/client.json" npx tsx ../bench/client/client.bench.ts)
fi
(cd web && npx tsx ../bench/report.ts "$figures")
