#!/usr/bin/env bash
# Builds the application (optimised) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kelvora
exec build/release/src/kelvora
