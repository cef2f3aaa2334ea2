#!/usr/bin/env bash
# Builds the test build (AddressSanitizer + UBSan, warnings as errors) and runs every test, each case in its
# own process; then the ThreadSanitizer build of the Platform, Core and view-model tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --preset test -j "$jobs"
# The tsan test preset sets TSAN_OPTIONS (suppressions in tests/tsan.supp).
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"
