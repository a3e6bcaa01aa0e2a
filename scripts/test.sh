#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh "$@"
build=${HYXEL_BUILD_DIR:-build}
[[ ${1:-} == --sanitize ]] && build=${HYXEL_BUILD_DIR:-build-asan}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
