#!/usr/bin/env bash
# Builds the test build (AddressSanitizer + UBSan) and runs every test, each case in its own process.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset test >/dev/null
cmake --build --preset test -j "$(nproc)"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --preset test -j "$(nproc)"
