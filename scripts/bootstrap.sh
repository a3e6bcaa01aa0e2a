#!/usr/bin/env bash
# Installs what the build needs (Debian packages, when run as root), then configures and
# builds. Usage: scripts/bootstrap.sh [--sanitize]   (build folder: $HYXEL_BUILD_DIR or build/;
# targets: $HYXEL_BUILD_TARGETS or all)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config zlib1g-dev libpng-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev nlohmann-json3-dev python3 libisal-dev libdeflate-dev
          libtinygltf-dev libopenvdb-dev libboost-dev
          pybind11-dev python3-dev python3-numpy python3-pytest python3-matplotlib
          python3-distributed)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

# Blender runs the Blender add-on's tests. It is large: it is installed without the packages
# it only recommends, and only for a full build outside the sanitizer run (which does not
# run it). Without it those tests report that they were skipped.
if [[ -z ${HYXEL_BUILD_TARGETS:-} && ${1:-} != --sanitize ]] &&
   ! dpkg-query -W -f='${Status}' blender 2>/dev/null | grep -q "ok installed"; then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: blender"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends blender >/dev/null
  else
    echo "Blender is not installed, so the add-on's tests will be skipped" \
         "(sudo apt-get install --no-install-recommends blender)" >&2
  fi
fi

sanitize=OFF
benchmarks=ON
build=${HYXEL_BUILD_DIR:-build}
if [[ ${1:-} == --sanitize ]]; then
  sanitize=ON
  benchmarks=OFF
  build=${HYXEL_BUILD_DIR:-build-asan}
fi
cmake -S . -B "$build" -DHYXEL_SANITIZE=$sanitize -DHYXEL_BENCHMARKS=$benchmarks >/dev/null
# HYXEL_BUILD_TARGETS limits the build to those targets (the demo needs only hyxel).
cmake --build "$build" -j"$(nproc)" ${HYXEL_BUILD_TARGETS:+--target $HYXEL_BUILD_TARGETS}
