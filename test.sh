#!/usr/bin/env bash
# Sets up and builds Tavrin when needed, then runs the whole test suite headless:
# the host's unit tests, the page-logic tests, then the whole-program tests.
# Every stage runs even when an earlier one fails; the exit status is non-zero if
# any failed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

./scripts/setup.sh

failed=()

echo "== unit tests (ctest)"
ctest --test-dir build --output-on-failure -j"$(nproc)" || failed+=("unit tests")

# Page logic tested directly in node (no program, no display).
mapfile -t logic_tests < <(find tests -path tests/e2e -prune -o -name '*.test.mjs' -print | sort)
if [ ${#logic_tests[@]} -gt 0 ]; then
    echo "== page logic tests (node)"
    node --test --test-reporter=spec "${logic_tests[@]}" || failed+=("page logic tests")
fi

echo "== whole-program tests"
tests/e2e/run.sh || failed+=("whole-program tests")

if [ ${#failed[@]} -gt 0 ]; then
    printf 'FAILED: %s\n' "${failed[@]}" >&2
    exit 1
fi
