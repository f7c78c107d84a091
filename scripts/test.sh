#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Let ccache reuse objects built from another clone of the same sources.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The build folder lies outside the source tree, as an installed program's
# does, so the tests prove the program needs nothing from the sources to run.
if [ -z "${BREVANTO_TEST_BUILD_DIR:-}" ]; then
  cache="${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}"
  BREVANTO_TEST_BUILD_DIR="${cache:-$(dirname "$PWD")}/brevanto-test-builds/$(printf '%s' "$PWD" | cksum | cut -d' ' -f1)/asan"
fi
cmake --preset asan -B "$BREVANTO_TEST_BUILD_DIR"
cmake --build "$BREVANTO_TEST_BUILD_DIR" -j "$(nproc)"
# The asan test preset's settings, given directly: ctest 3.25 with --preset
# reads the tests of the preset's own build folder once a run has left its log
# there, whatever --test-dir says.
tests=(env
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  ctest --test-dir "$BREVANTO_TEST_BUILD_DIR" --timeout 120 --no-tests=error --output-on-failure)
# The desktop-notification tests talk to a private session bus of their own.
if command -v dbus-run-session >/dev/null; then
  dbus-run-session -- "${tests[@]}" -LE tray -j "$(nproc)"
else
  "${tests[@]}" -LE tray -j "$(nproc)"
fi
# The status item in a real tray: a virtual display and a private session bus
# of their own, started here (CI has neither).
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- "${tests[@]}" -L tray
# Every backdrop scene renders, light and dark, into the build folder.
echo "Rendering the backdrop scenes into $BREVANTO_TEST_BUILD_DIR/backdrop-renders"
"$BREVANTO_TEST_BUILD_DIR/Tools/brevanto-backdrops" --size 240x160 --scale 1 "$BREVANTO_TEST_BUILD_DIR/backdrop-renders" >/dev/null
