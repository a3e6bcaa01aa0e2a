#!/usr/bin/env bash
# Fuzzes every cache reader with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer). Usage: scripts/fuzz.sh [SECONDS]   (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { echo "fuzzing needs clang++ (Debian package clang)" >&2; exit 1; }
build=${HYXEL_BUILD_DIR:-build-fuzz}
CXX=clang++ cmake -S . -B "$build" -DHYXEL_SANITIZE=ON -DHYXEL_BENCHMARKS=OFF -DHYXEL_FUZZ=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target format_fuzzer make_fuzz_seeds
corpus="$build/fuzz/corpus"
mkdir -p "$corpus" "$build/fuzz/findings"
"$build/fuzz/make_fuzz_seeds" "$corpus"
"$build/fuzz/format_fuzzer" -max_total_time="${1:-300}" -rss_limit_mb=2048 -malloc_limit_mb=600 \
  -max_len=4096 -timeout=10 -artifact_prefix="$build/fuzz/findings/" "$corpus"
