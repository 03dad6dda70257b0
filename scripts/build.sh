#!/usr/bin/env bash
# Configures and builds the shell, its tests and benchmarks into build/.
# BUILD_DIR picks another folder, CMAKE_ARGS its settings (on first configure),
# BUILD_TARGETS builds only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# A compiler cache lets a second build folder (the test command's release
# configuration) reuse every object that does not depend on its settings;
# paths inside the checkout are hashed relative to the build folder.
export CCACHE_BASEDIR=$(pwd) CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" ${CMAKE_ARGS:-}
fi
targets=()
[ -n "${BUILD_TARGETS:-}" ] && targets=(--target ${BUILD_TARGETS})
cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
