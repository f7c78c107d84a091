#!/usr/bin/env bash
# Installs what is missing, builds, and starts Brevanto on the simulated Mac.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec build/release/Tools/brevanto "$@"
