#!/usr/bin/env bash
# Sets up, builds and runs every test suite, then prints one line
# "N passed, N failed" over all of them. Exits non-zero when anything failed.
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
rm -rf "$RESULTS"; mkdir -p "$RESULTS"
total_passed=0
total_failed=0
record() {  # suite passed failed
  echo "suite $1: $2 passed, $3 failed"
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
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
record_vitest() {  # suite report
  local p f
  if [ -f "$2" ]; then
    read -r p f < <(node -e 'const r=require(process.argv[1]); console.log(r.numPassedTests, r.numFailedTests + (r.success===false && r.numFailedTests===0 ? 1 : 0))' "$2")
    record "$1" "$p" "$f"
  else
    record "$1" 0 1
  fi
}

# C++: every GoogleTest case is one CTest test.
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300) | tee "$RESULTS/ctest.log"
record_ctest ctest "$RESULTS/ctest.log"

# Web client and local service: Vitest with a JSON report per package.
for pkg in web local-service; do
  report="$RESULTS/vitest-$pkg.json"
  (cd "$pkg" && npx vitest run --passWithNoTests --reporter=default --reporter=json --outputFile.json="$report")
  record_vitest "vitest-$pkg" "$report"
done

# Web client: the strict type check and the lint, one counted suite each.
if npx tsc --noEmit -p web/tsconfig.json; then record web-typecheck 1 0; else record web-typecheck 0 1; fi
# The benchmarks are not run here; their scripts must still compile and parse.
if npx tsc --noEmit -p bench/tsconfig.json && bash -n bench/run.sh; then record bench-typecheck 1 0; else record bench-typecheck 0 1; fi
if npx tsc --noEmit -p tests/e2e/tsconfig.json; then record e2e-typecheck 1 0; else record e2e-typecheck 0 1; fi
if (cd web && npx eslint . --max-warnings=0); then record web-lint 1 0; else record web-lint 0 1; fi

# The real shell on the display, driven through its page's DevTools socket.
report="$RESULTS/vitest-e2e.json"
(cd web && QUORVEL_BINARY="${QUORVEL_BINARY:-$ROOT/${BUILD_DIR:-build}/src/quorvel}" npx vitest run \
  --config ../tests/e2e/vitest.config.mts --reporter=default --reporter=json --outputFile.json="$report")
record_vitest vitest-e2e "$report"
[ "$e2e_shell_built" = 1 ] || record e2e-shell-build 0 1

# The release build: its store, digests and header policy, then the page under
# its policy in the real shell.
if [ "$release_built" = 1 ]; then
  (cd "$RELEASE_DIR" && ctest -L assets --output-on-failure -j"$(nproc)" --timeout 300) | tee "$RESULTS/ctest-release.log"
  record_ctest ctest-release "$RESULTS/ctest-release.log"
  report="$RESULTS/vitest-e2e-release.json"
  (cd web && QUORVEL_BINARY="$ROOT/$RELEASE_DIR/src/quorvel" npx vitest run --config ../tests/e2e/vitest.config.mts \
    assets.test.ts -t 'the shell serving the embedded web client' \
    --reporter=default --reporter=json --outputFile.json="$report")
  record_vitest vitest-e2e-release "$report"
else
  record release-build 0 1
fi

node scripts/lib/failures.js "$RESULTS"
echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
