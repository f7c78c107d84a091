#!/usr/bin/env bash
# Installs what is missing, builds with ThreadSanitizer (in build/tsan) and runs
# every test under it, inside a private session bus as scripts/test.sh does.
# Extra arguments go to ctest, e.g. `scripts/tsan.sh -R Driver`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Let ccache reuse objects built from another clone of the same sources.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset tsan
cmake --build --preset tsan -j "$(nproc)"
if command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- ctest --preset tsan -j "$(nproc)" "$@"
fi
ctest --preset tsan -j "$(nproc)" "$@"
