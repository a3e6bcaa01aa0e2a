#!/usr/bin/env bash
# Builds hyxel and runs its demo on built-in data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
"${HYXEL_BUILD_DIR:-build}/tools/hyxel/hyxel" demo "$@"
