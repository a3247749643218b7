#!/usr/bin/env bash
# Installs what is missing, builds Korvel and starts it. Arguments go to korvel (Qt options only).
# Without a display, the program runs in a virtual X server (xvfb-run).
set -euo pipefail
KORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$KORVEL_ROOT"
source scripts/packages.sh
export CCACHE_BASEDIR=$KORVEL_ROOT
export CCACHE_NOHASHDIR=1
# Compilations that use a precompiled header are cached only with these.
export CCACHE_SLOPPINESS=pch_defines,time_macros

korvel_ensure_packages "${KORVEL_BUILD_PACKAGES[@]}" "${KORVEL_RUN_PACKAGES[@]}"
korvel_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "== No display: korvel runs under xvfb-run"
    exec xvfb-run -a build/src/app/korvel "$@"
fi
exec build/src/app/korvel "$@"
