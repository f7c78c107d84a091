#!/usr/bin/env bash
# Installs what is missing, builds, and starts Brevanto on the simulated Mac:
# the desktop program when there is a display, the terminal view otherwise
# (--terminal asks for it anyway).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec build/release/Tools/brevanto "$@"
