#!/usr/bin/env bash
# What the running program costs: runs `brevanto --stats` on the simulated Mac
# under a virtual display with a private session bus and a tray host
# (bench/tray_host.py), once under the system's automatic control and once
# driving the fans, and prints the CPU time as a share of one core (after the
# first 5 s), the resident memory at the end, the time from exec to the first
# reading in the status item and what the tray host received.
#
#   bench/measure-program.sh BUILD_DIR [SECONDS] [RUNS] [--no-tray]
#
# CPU is the process's own utime+stime, so the machine's load changes it
# little; the load average is printed beside each run all the same. The
# simulated Mac follows this computer's load unless BREVANTO_SIM_SCENARIO names
# a scenario (bench/scenarios/steady-*.json hold steady loads).
set -euo pipefail
build=${1:?build folder (a release build: cmake --preset release)}
seconds=${2:-65}
runs=${3:-1}
tray=1
[ "${4:-}" = "--no-tray" ] && tray=0
here=$(cd "$(dirname "$0")" && pwd)
program="$build/Tools/brevanto"

one_run() {  # state preset
    local state=$1 preset=$2 tmp
    tmp=$(mktemp -d)
    XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache HOME=$tmp \
    TRAY=$tray HOST="$here/tray_host.py" PROGRAM="$program" PRESET=$preset SECONDS_=$seconds OUT=$tmp \
    xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash -c '
        if [ "$TRAY" = 1 ]; then
            /usr/bin/python3 "$HOST" > "$OUT/host" 2>&1 & host=$!
            for _ in $(seq 50); do grep -q ready "$OUT/host" 2>/dev/null && break; sleep 0.1; done
        fi
        "$PROGRAM" --stats --preset "$PRESET" --duration "$SECONDS_" > "$OUT/out" 2> "$OUT/err" & pid=$!
        rss=
        while kill -0 $pid 2>/dev/null; do
            rss=$(awk "/^VmRSS/ {print \$2}" /proc/$pid/status 2>/dev/null || echo "$rss")
            [ -n "$rss" ] && echo "$rss" > "$OUT/rss"
            sleep 1
        done
        wait $pid || true
        if [ "$TRAY" = 1 ]; then kill -TERM $host; wait $host || true; fi
    '
    printf '%-10s load %s | %s | %s | RSS at end %s MiB | %s\n' "$state" \
        "$(cut -d" " -f1-3 /proc/loadavg)" \
        "$(grep -o 'CPU .*% of one core, peak RSS [0-9]* MiB' "$tmp/out" || echo 'no stats')" \
        "$(grep -o 'first reading .*' "$tmp/out" || echo 'no first reading')" \
        "$(( $(cat "$tmp/rss" 2>/dev/null || echo 0) / 1024 ))" \
        "$(grep -o 'tray host: [^r].*' "$tmp/host" 2>/dev/null || echo 'no tray')"
    rm -rf "$tmp"
}

# The two states run side by side, each on its own display and bus.
for _ in $(seq "$runs"); do
    results=$(mktemp -d)
    one_run automatic automatic > "$results/automatic" &
    one_run driving max > "$results/driving" &
    wait
    cat "$results/automatic" "$results/driving"
    rm -rf "$results"
done
