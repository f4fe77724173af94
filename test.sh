#!/usr/bin/env bash
# Sets up and builds Tavrin when needed, then runs the whole test suite headless:
# the host's unit tests, the page-logic tests, then the whole-program tests.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

./scripts/setup.sh

echo "== unit tests (ctest)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# Page logic tested directly in node (no program, no display).
mapfile -t logic_tests < <(find tests -path tests/e2e -prune -o -name '*.test.mjs' -print | sort)
if [ ${#logic_tests[@]} -gt 0 ]; then
    echo "== page logic tests (node)"
    node --test "${logic_tests[@]}"
fi

echo "== whole-program tests"
exec tests/e2e/run.sh
