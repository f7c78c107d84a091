#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Let ccache reuse objects built from another clone of the same sources.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"
# The desktop-notification tests talk to a private session bus of their own.
if command -v dbus-run-session >/dev/null; then
  dbus-run-session -- ctest --preset asan -j "$(nproc)"
else
  ctest --preset asan -j "$(nproc)"
fi
# Every backdrop scene renders, light and dark, into the build folder.
echo "Rendering the backdrop scenes into build/asan/backdrop-renders"
build/asan/Tools/brevanto-backdrops --size 240x160 --scale 1 build/asan/backdrop-renders >/dev/null
