#!/bin/bash
# Time from process start to the main window's first painted canvas frame, over several runs.
# Usage: bench/startup.sh [path/to/korvel] [runs]   (xvfb-run is used when there is no DISPLAY)
set -euo pipefail
exe=${1:-build/src/app/korvel}
runs=${2:-7}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
run_once() {
    local t0 t1 line
    t0=$(date +%s%N)
    line=$(HOME="$home" KORVEL_STARTUP_BENCH=1 "$exe" 2>/dev/null | grep 'first paint')
    t1=$(date +%s%N)
    echo "$line; whole process $(( (t1 - t0) / 1000000 )) ms"
}
if [ -z "${DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$exe" "$runs"
fi
for _ in $(seq "$runs"); do run_once; done
