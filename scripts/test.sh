#!/usr/bin/env bash
# Sets up, builds and runs every test suite, then prints one line
# "N passed, N failed" over all of them. Exits non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/setup.sh || { echo "setup failed"; echo "0 passed, 1 failed"; exit 1; }
[ -x /opt/quorvel-node/bin/node ] && ! node -v >/dev/null 2>&1 && export PATH="/opt/quorvel-node/bin:$PATH"
bash scripts/build.sh || { echo "build failed"; echo "0 passed, 1 failed"; exit 1; }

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

# C++: every GoogleTest case is one CTest test.
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300) | tee "$RESULTS/ctest.log"
line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$RESULTS/ctest.log" | tail -1)
if [ -n "$line" ]; then
  failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  all=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/')
  record ctest $((all - failed)) "$failed"
else
  record ctest 0 1
fi

# Web client and local service: Vitest with a JSON report per package.
for pkg in web local-service; do
  report="$RESULTS/vitest-$pkg.json"
  (cd "$pkg" && npx vitest run --passWithNoTests --reporter=default --reporter=json --outputFile.json="$report")
  if [ -f "$report" ]; then
    read -r p f < <(node -e 'const r=require(process.argv[1]); console.log(r.numPassedTests, r.numFailedTests + (r.success===false && r.numFailedTests===0 ? 1 : 0))' "$report")
    record "vitest-$pkg" "$p" "$f"
  else
    record "vitest-$pkg" 0 1
  fi
done

# Web client: the strict type check and the lint, one counted suite each.
if npx tsc --noEmit -p web/tsconfig.json; then record web-typecheck 1 0; else record web-typecheck 0 1; fi
if (cd web && npx eslint . --max-warnings=0); then record web-lint 1 0; else record web-lint 0 1; fi

# The real shell on the display, driven through its page's DevTools socket.
report="$RESULTS/vitest-e2e.json"
(cd web && QUORVEL_BINARY="${QUORVEL_BINARY:-$ROOT/${BUILD_DIR:-build}/src/quorvel}" npx vitest run \
  --config ../tests/e2e/vitest.config.mts --reporter=default --reporter=json --outputFile.json="$report")
if [ -f "$report" ]; then
  read -r p f < <(node -e 'const r=require(process.argv[1]); console.log(r.numPassedTests, r.numFailedTests + (r.success===false && r.numFailedTests===0 ? 1 : 0))' "$report")
  record vitest-e2e "$p" "$f"
else
  record vitest-e2e 0 1
fi

echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
