#!/usr/bin/env bash
# Fuzzes each cache reader with its own libFuzzer target (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), starting from the seeds in fuzz/corpus/<reader>/.
# Usage: scripts/fuzz.sh [SECONDS]   (per reader; default 300)
# Exits non-zero when a reader crashes, leaks, hangs or runs out of memory on an input; the
# input is kept in $build/fuzz/findings/ (add it as a named row to the reader's bad-input
# table). Inputs that reach new code are kept in $build/fuzz/corpus/, not in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
command -v clang++ >/dev/null || { echo "fuzzing needs clang++ (Debian packages clang, libclang-rt-dev)" >&2; exit 1; }
build=${HYXEL_BUILD_DIR:-build-fuzz}
readers=(particle_bin particle_proxy hxc mesh_bin md sd)
CXX=clang++ cmake -S . -B "$build" -DHYXEL_SANITIZE=ON -DHYXEL_BENCHMARKS=OFF -DHYXEL_FUZZ=ON >/dev/null
cmake --build "$build" -j"${HYXEL_FUZZ_BUILD_JOBS:-$(nproc)}" --target fuzz_targets
mkdir -p "$build/fuzz/findings"
failed=()
for reader in "${readers[@]}"; do
  corpus="$build/fuzz/corpus/$reader"
  mkdir -p "$corpus"
  echo "fuzzing the $reader reader for ${seconds} s"
  # New inputs go to the first folder; the repository's seeds are only read.
  if ! "$build/fuzz/fuzz_$reader" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -malloc_limit_mb=600 -max_len=4096 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz/findings/$reader-" "$corpus" "fuzz/corpus/$reader" \
      > "$build/fuzz/$reader.log" 2>&1; then
    tail -n 40 "$build/fuzz/$reader.log" >&2
    failed+=("$reader")
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/fuzz/$reader.log" | tr '\n' ' '
  echo
done
if ((${#failed[@]})); then
  echo "fuzzing found inputs that break: ${failed[*]} (see $build/fuzz/findings/)" >&2
  exit 1
fi
echo "fuzzing: no finding in ${#readers[@]} readers"
