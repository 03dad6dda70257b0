#!/usr/bin/env bash
# Sets up, builds and runs every test suite, then prints one line
# "N passed, N failed" over all of them. Exits non-zero when anything failed.
# Once everything is built, C++ and the unit suites run first, alone; then
# a pool of jobs, one a core at once, the slowest first, each job's output
# printed whole as it ends:
#   each end-to-end file   in a network namespace of its own with its own
#                          display and D-Bus session (scripts/lib/isolated-e2e.sh),
#                          so files that use the display, D-Bus or the fixed
#                          port 5080 run beside the others; one after another
#                          where no network namespace can be had (not root)
#   checks                 the type checks, the unused-export check and the lint
#   release                the release build's asset tests and its page in the real shell
# QUORVEL_E2E_JOBS sets how many jobs run at once (default: the cores).
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh || { echo "setup failed"; echo "0 passed, 1 failed"; exit 1; }
[ -x /opt/quorvel-node/bin/node ] && ! node -v >/dev/null 2>&1 && export PATH="/opt/quorvel-node/bin:$PATH"
bash scripts/build.sh || { echo "build failed"; echo "0 passed, 1 failed"; exit 1; }
# The same shell around the e2e-mode web client (only its embedded store is
# built again), for the microphone end-to-end test.
e2e_shell_built=0
BUILD_TARGETS=quorvel-e2e bash scripts/build.sh && e2e_shell_built=1
export QUORVEL_E2E_BINARY="$ROOT/build/src/quorvel-e2e"

# The release configuration too: production target and policy, with a
# throwaway publisher key made here. Its own folder, only the shell and the
# asset tests, and a reserved domain, so nothing in CI reaches a real service.
RELEASE_DIR=build-release
release_args=""
if [ ! -f "$RELEASE_DIR/build.ninja" ]; then
  mkdir -p "$RELEASE_DIR"
  rm -f "$RELEASE_DIR/throwaway-publisher.pub" "$RELEASE_DIR/throwaway-publisher.key"
  minisign -G -W -p "$RELEASE_DIR/throwaway-publisher.pub" -s "$RELEASE_DIR/throwaway-publisher.key" >/dev/null
  release_args="-DQUORVEL_SERVICE_TARGET=production -DQUORVEL_SERVICE_DOMAIN=quorvel.invalid -DQUORVEL_BUILD_BENCH=OFF"
  release_args+=" -DQUORVEL_UPDATER_PUBKEY=$(base64 -w0 "$RELEASE_DIR/throwaway-publisher.pub")"
fi
release_built=0
BUILD_DIR=$RELEASE_DIR BUILD_TARGETS="quorvel asset_tests" CMAKE_ARGS="$release_args" bash scripts/build.sh && release_built=1

source scripts/lib/session.sh
start_display
start_session_bus
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"

RESULTS="$ROOT/.test-results"
rm -rf "$RESULTS"; mkdir -p "$RESULTS/counts" "$RESULTS/logs"
# Each mode of the web client is built once for the whole run, by whichever job needs it first.
QUORVEL_E2E_BUILD_CACHE=$(mktemp -d)
export QUORVEL_E2E_BUILD_CACHE
trap 'rm -rf "$QUORVEL_E2E_BUILD_CACHE" "$XDG_RUNTIME_DIR"; _qv_cleanup' EXIT
cores=$(nproc)
# One job a core: an end-to-end file keeps about one core busy, and its waits
# have deadlines.
pool_size=${QUORVEL_E2E_JOBS:-$cores}
# The last run's time per end-to-end file, so the slowest start first.
durations="$ROOT/${BUILD_DIR:-build}/e2e-durations.json"

# Each job writes "suite passed failed" lines into a file of its own ($COUNTS).
COUNTS="$RESULTS/counts/main"
record() {  # suite passed failed
  echo "$1 $2 $3" >>"$COUNTS"
}

record_ctest() {  # suite log
  local line failed all
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$2" | tail -1)
  if [ -n "$line" ]; then
    failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    all=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/')
    record "$1" $((all - failed)) "$failed"
  else
    record "$1" 0 1
  fi
}
record_vitest() {  # suite report... (summed; a report that is missing or unreadable counts as one failure)
  local p f
  read -r p f < <(node -e '
    const fs = require("node:fs");
    let passed = 0, failed = 0;
    for (const file of process.argv.slice(1)) {
      let r;
      try { r = JSON.parse(fs.readFileSync(file, "utf8")); } catch { failed += 1; continue; }
      passed += r.numPassedTests;
      failed += r.numFailedTests + (r.success === false && r.numFailedTests === 0 ? 1 : 0);
    }
    console.log(passed, failed);' "${@:2}")
  record "$1" "$p" "$f"
}

# Prints a finished job's log in one piece, never interleaved with another's,
# on the command's own output (3) even from inside a job.
exec 3>&1
print_log() {  # title log
  { echo "== $1"; cat "$2"; } | flock "$RESULTS/logs/.print" cat >&3
}

# job NAME COMMAND...: runs in the background, once fewer than the pool's
# size run, with its output in a log printed whole when it ends.
# Only the pool's own jobs count: the display and the bus run in the
# background of this shell too.
running=()
started_jobs=()
job() {
  local name=$1 pid live
  shift
  while :; do
    live=()
    for pid in "${running[@]}"; do kill -0 "$pid" 2>/dev/null && live+=("$pid"); done
    running=("${live[@]}")
    [ "${#running[@]}" -lt "$pool_size" ] && break
    wait -n "${running[@]}" 2>/dev/null || true
  done
  (
    COUNTS="$RESULTS/counts/$name"
    started=$(date +%s)
    "$@" >"$RESULTS/logs/$name.log" 2>&1
    print_log "$name ($(( $(date +%s) - started )) s)" "$RESULTS/logs/$name.log"
  ) &
  running+=($!)
  started_jobs+=($!)
}

# C++ and the unit suites first, alone: several of their cases wait on a
# child process or a timer with a deadline, which a machine busy with
# browsers could miss.
unit_suites() {
  # C++: every GoogleTest case is one CTest test.
  (cd build && ctest --output-on-failure -j"$cores" --timeout 300) | tee "$RESULTS/ctest.log"
  record_ctest ctest "$RESULTS/ctest.log"

  # Web client and local service: Vitest with a JSON report per package.
  # Two workers a core: a file's worker spends much of its time starting and
  # fetching modules from Vitest's own process, leaving a core idle with one.
  for pkg in web local-service; do
    report="$RESULTS/vitest-$pkg.json"
    (cd "$pkg" && npx vitest run --maxWorkers=$((cores * 2)) --passWithNoTests --reporter=default --reporter=json --outputFile.json="$report")
    record_vitest "vitest-$pkg" "$report"
  done
}

checks() {
  # Web client: the strict type check and the lint, one counted suite each.
  if npx tsc --noEmit -p web/tsconfig.json; then record web-typecheck 1 0; else record web-typecheck 0 1; fi
  # Exports nothing imports, in the web client and the local service alike.
  if (cd web && npx tsx core/test/reportUnusedExports.ts); then record unused-exports 1 0; else record unused-exports 0 1; fi
  # The package manifests' versions, which npm reads as written, hold to the project line.
  if node tools/version/checkManifestVersions.mjs; then record manifest-versions 1 0; else record manifest-versions 0 1; fi
  # The benchmarks are not run here; their scripts must still compile and parse.
  if npx tsc --noEmit -p bench/tsconfig.json && bash -n bench/run.sh; then record bench-typecheck 1 0; else record bench-typecheck 0 1; fi
  if npx tsc --noEmit -p tests/e2e/tsconfig.json; then record e2e-typecheck 1 0; else record e2e-typecheck 0 1; fi
  if (cd web && npx eslint . --max-warnings=0); then record web-lint 1 0; else record web-lint 0 1; fi
}

own_network=0
unshare -n true 2>/dev/null && own_network=1
# Without a network namespace, files that use the display or port 5080 cannot
# overlap: everything runs one after another on the run's display.
[ "$own_network" = 1 ] || pool_size=1
e2e_jobs=()
while read -r kind seconds file; do
  e2e_jobs+=("$seconds $kind $file")
done < <(node scripts/lib/e2e-jobs.js tests/e2e "$durations")
shell_binary="${QUORVEL_BINARY:-$ROOT/${BUILD_DIR:-build}/src/quorvel}"
e2e_report() { echo "$RESULTS/vitest-e2e-$(basename "$1" .test.ts).json"; }

# One end-to-end file: Chromium against a local service, or the real shell on
# a display driven through its page's DevTools socket.
e2e_file() {  # file
  local args=(--reporter=default --reporter=json --outputFile.json="$(e2e_report "$1")")
  export QUORVEL_E2E_FILES=$1 QUORVEL_BINARY="$shell_binary"
  if [ "$own_network" = 1 ]; then
    bash scripts/lib/isolated-e2e.sh "${args[@]}"
  else
    (cd web && npx vitest run --config ../tests/e2e/vitest.config.mts "${args[@]}")
  fi
}

# The release build: its store, digests and header policy, then the page under
# its policy in the real shell.
release() {
  if [ "$release_built" != 1 ]; then
    record release-build 0 1
    return
  fi
  (cd "$RELEASE_DIR" && ctest -L assets --output-on-failure -j"$cores" --timeout 300) | tee "$RESULTS/ctest-release.log"
  record_ctest ctest-release "$RESULTS/ctest-release.log"
  local report="$RESULTS/vitest-e2e-release.json"
  local args=(--reporter=default --reporter=json --outputFile.json="$report" -t 'the shell serving the embedded web client')
  export QUORVEL_E2E_FILES="$ROOT/tests/e2e/assets.test.ts" QUORVEL_BINARY="$ROOT/$RELEASE_DIR/src/quorvel"
  if [ "$own_network" = 1 ]; then
    bash scripts/lib/isolated-e2e.sh "${args[@]}"
  else
    (cd web && npx vitest run --config ../tests/e2e/vitest.config.mts "${args[@]}")
  fi
  record_vitest vitest-e2e-release "$report"
}

[ "$e2e_shell_built" = 1 ] || record e2e-shell-build 0 1
unit_suites
# The pool, slowest first: the checks take about as long as a long file, the
# release's page about as long as a short one.
browser_reports=()
machine_reports=()
while read -r _ kind file; do
  case "$kind" in
    checks | release) job "$kind" "$kind" ;;
    *)
      if [ "$kind" = browser ]; then browser_reports+=("$(e2e_report "$file")"); else machine_reports+=("$(e2e_report "$file")"); fi
      job "e2e-$(basename "$file" .test.ts)" e2e_file "$file"
      ;;
  esac
done < <(printf '%s\n' "${e2e_jobs[@]}" "120 checks -" "20 release -" | sort -k1,1nr -s)
wait "${started_jobs[@]}"
[ "${#browser_reports[@]}" -eq 0 ] || record_vitest vitest-e2e-browser "${browser_reports[@]}"
[ "${#machine_reports[@]}" -eq 0 ] || record_vitest vitest-e2e-machine "${machine_reports[@]}"

# What each end-to-end file took, for the order of the next run.
node -e '
  const fs = require("node:fs"), path = require("node:path");
  const folder = process.argv[1], times = {};
  for (const name of fs.readdirSync(folder).filter((n) => n.startsWith("vitest-e2e-") && n.endsWith(".json") && n !== "vitest-e2e-release.json")) {
    try {
      for (const file of JSON.parse(fs.readFileSync(path.join(folder, name), "utf8")).testResults) times[file.name] = file.endTime - file.startTime;
    } catch {}
  }
  fs.writeFileSync(process.argv[2], JSON.stringify(times, null, 1));' "$RESULTS" "$durations" || true

total_passed=0
total_failed=0
while read -r suite passed failed; do
  echo "suite $suite: $passed passed, $failed failed"
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
done < <(for name in main checks release; do
  # A job that ended before it counted anything counts as a failure.
  if [ -f "$RESULTS/counts/$name" ] || [ "$name" = main ]; then cat "$RESULTS/counts/$name" 2>/dev/null; else echo "job-$name 0 1"; fi
done)

node scripts/lib/failures.js "$RESULTS"
echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
