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
#   QUORVEL_BENCH_FAIL          parts made to fail as they start (startup, memory, traffic, bundle,
#                               key presses, ...), to see the others report on
#   QUORVEL_BENCH_README=1      writes the table into bench/README.md's figures block
# Every figure is written the moment it is measured; a part that fails leaves
# a row saying so and the next part runs.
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

# One row of JSON for the table.
row() { printf '{"section":"%s","name":"%s","value":"%s"}\n' "$1" "$2" "$3" >>"$figures/rows.jsonl"; }
machine_load() { cut -d' ' -f1-3 /proc/loadavg; }
row Machine "load average (1, 5, 15 min) at the start" "$(machine_load)"
row Machine "cores" "$(nproc)"
# A part that fails, or is made to fail, says so in its row; the next one runs.
part() {
  local name=$1
  shift
  if [[ ",${QUORVEL_BENCH_FAIL:-}," == *",$name,"* ]]; then
    row Failed "$name" "made to fail (QUORVEL_BENCH_FAIL=$name)"
    return 0
  fi
  local status=0
  "$@" || status=$?
  if [ "$status" -ne 0 ]; then row Failed "$name" "ended with status $status"; fi
}
bridge() { "$BUILD_DIR/bench/bridge/bridge_bench" --benchmark_out="$figures/bridge.json" --benchmark_out_format=json >"$figures/bridge.txt" 2>/dev/null; }
assets() { "$BUILD_DIR/bench/assets/assets_bench" --benchmark_out="$figures/assets.json" --benchmark_out_format=json >"$figures/assets.txt" 2>/dev/null; }
message_list() { (cd web && QUORVEL_BENCH_OUT="$figures/rows.jsonl" npx tsx ../bench/message-list/messageList.bench.ts); }
voice() { (cd web && npx tsx ../bench/voice/voice.bench.ts | tail -n 1 >"$figures/voice.json"); }
client() { (cd web && QUORVEL_BENCH_ONLY=$client_parts QUORVEL_BENCH_OUT="$figures/rows.jsonl" npx tsx ../bench/client/client.bench.ts); }

if wanted bridge; then
  echo "== command channel (bridge_bench)" >&2
  part bridge bridge
fi
if wanted assets; then
  echo "== embedded web client (assets_bench)" >&2
  part assets assets
fi
if wanted message-list; then
  echo "== message list in Chromium against the local service (messageList.bench.ts)" >&2
  part message-list message_list
fi
if wanted voice; then
  echo "== voice join and switch in Chromium against the local media server (voice.bench.ts)" >&2
  part voice voice
fi
if [ -n "$client_parts" ]; then
  echo "== the shell beside Chromium: $client_parts (client.bench.ts)" >&2
  part client client
fi
row Machine "load average (1, 5, 15 min) at the end" "$(machine_load)"
(cd web && npx tsx ../bench/report.ts "$figures")
