#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang 14 with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each one for a given time, seeded
# with the test fixtures in fuzz/seeds and the shipped profiles and scenarios.
#
#   scripts/fuzz.sh [-j JOBS] [--runs N] [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); --runs stops a target after N inputs
# instead, whichever comes first; -j runs that many targets at once (default 1).
# TARGET names (default: all): smc_codec simulated_smc custom_modes
# stored_records almanac heat_file settings_file machine_profile scenario
# procfs_stat. The corpus grows in build/fuzz/corpus/TARGET; a finding is
# written to build/fuzz/findings/TARGET/ and makes the script fail. Once it is
# mended, keep the finding in fuzz/seeds/TARGET/: the test build replays every
# file there (the test fuzz_replay.TARGET), so it stays mended.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=1
runs=0
seconds=60
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    [0-9]*) seconds="$1"; shift ;;
    *) targets+=("$1"); shift ;;
  esac
done
all=(smc_codec simulated_smc custom_modes stored_records almanac heat_file settings_file machine_profile scenario
     procfs_stat)
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

scripts/install-deps.sh
# The fuzzers need clang and its libFuzzer runtime, which the rest of the build does not.
fuzz_packages=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${fuzz_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

# Leaks are findings too; UBSan reports stop the run with a stack.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local target="$1"
  local corpus="build/fuzz/corpus/$target" findings="build/fuzz/findings/$target" log="build/fuzz/logs/$target.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  local seeds=()
  [ -d "fuzz/seeds/$target" ] && seeds+=("fuzz/seeds/$target")
  case "$target" in
    machine_profile) seeds+=(Resources/machines) ;;
    scenario) seeds+=(Resources/scenarios) ;;
  esac
  local options=(-max_total_time="$seconds" -timeout=20 -print_final_stats=1 -artifact_prefix="$findings/")
  [ "$runs" -gt 0 ] && options+=(-runs="$runs")
  case "$target" in
    smc_codec|simulated_smc|procfs_stat) ;;
    *) options+=(-dict=fuzz/json.dict) ;;
  esac
  local start end status=0
  start=$(date +%s)
  "build/fuzz/fuzz/fuzz_$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  end=$(date +%s)
  local inputs
  inputs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1 || true)
  if [ "$status" -eq 0 ]; then
    printf '%-16s %12s inputs %6s s  no finding\n' "$target" "${inputs:-?}" "$((end - start))"
  else
    printf '%-16s %12s inputs %6s s  FINDING (see %s and %s)\n' "$target" "${inputs:-?}" "$((end - start))" "$log" \
      "$findings"
  fi
  return "$status"
}

failed=0
running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
