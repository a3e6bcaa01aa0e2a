#!/usr/bin/env bash
# Builds hyxel (with the plug-in library and its resources, which it depends on) and runs
# its demo on built-in data. Usage: scripts/demo.sh [--out DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
HYXEL_BUILD_TARGETS=hyxel scripts/bootstrap.sh
"${HYXEL_BUILD_DIR:-build}/tools/hyxel/hyxel" demo "$@"
