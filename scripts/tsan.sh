#!/usr/bin/env bash
# Installs what is missing, builds with ThreadSanitizer (in build/tsan, or in
# BREVANTO_TSAN_BUILD_DIR) and runs every test under it, inside a private
# session bus as scripts/test.sh does. BREVANTO_JOBS bounds the parallel jobs
# (default: one per core). Extra arguments go to ctest, e.g.
# `scripts/tsan.sh -R Driver`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Let ccache reuse objects built from another clone of the same sources.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
build="${BREVANTO_TSAN_BUILD_DIR:-$PWD/build/tsan}"
jobs="${BREVANTO_JOBS:-$(nproc)}"
cmake --preset tsan -B "$build"
cmake --build "$build" -j "$jobs"
# The tsan test preset's settings, given directly: ctest 3.25 with --preset
# reads the tests of the preset's own build folder once a run has left its log
# there, whatever --test-dir says.
# ThreadSanitizer makes a program 5 to 15 times slower, more on a busy
# machine: each test gets 2.5 times the time scripts/test.sh gives it.
tests=(env
  "TSAN_OPTIONS=halt_on_error=1:suppressions=$PWD/scripts/tsan.supp"
  ctest --test-dir "$build" --timeout 300 --output-on-failure)
# With a narrowing of the caller's (`-R Driver`) one of the two runs may have
# no test; the whole suite must have them all.
if [ "$#" -gt 0 ]; then none=ignore; else none=error; fi
if command -v dbus-run-session >/dev/null; then
  dbus-run-session -- "${tests[@]}" --no-tests="$none" -j "$jobs" -LE tray "$@"
else
  "${tests[@]}" --no-tests="$none" -j "$jobs" -LE tray "$@"
fi
# The status item in a real tray and the screen reader's tests: a virtual
# display and a private session bus of their own, as scripts/test.sh gives
# them, one test at a time (they share the bus's well-known names).
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "${tests[@]}" --no-tests="$none" -L tray "$@"
