#!/usr/bin/env bash
# build.sh <build-dir> [cmake args...]: configures and builds the project (every target, or only
# those named in SR_BUILD_TARGETS).
set -euo pipefail
root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$1; shift
jobs=$(nproc 2>/dev/null || echo 2)
launcher=()
# Paths relative to the source tree let clones in other folders share one compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root_dir}"
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root_dir" -B "$build_dir" "${launcher[@]}" "$@" >/dev/null
targets=()
for t in ${SR_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build_dir" -j "$jobs" "${targets[@]}"
