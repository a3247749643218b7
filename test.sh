#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite headless, then builds
# the DXF library, korvel-dxf and their tests with AddressSanitizer + UBSan and runs them.
# Exits non-zero on any failure.
set -uo pipefail
KORVEL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$KORVEL_ROOT"
source scripts/packages.sh

korvel_ensure_packages "${KORVEL_BUILD_PACKAGES[@]}"

# ccache hits across clones: paths are hashed relative to the source tree.
export CCACHE_BASEDIR=$KORVEL_ROOT
export CCACHE_NOHASHDIR=1
# Compilations that use a precompiled header are cached only with these.
export CCACHE_SLOPPINESS=pch_defines,time_macros
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
jobs=$(nproc 2>/dev/null || echo 2)
start=$(date +%s)
summary=()
status=0
rm -rf build-logs && mkdir -p build-logs

# step NAME COMMAND...: runs a step, keeps its output in a log, records its result.
step()
{
    local name=$1
    shift
    local t0=$(date +%s) log="build-logs/${name// /-}.log"
    echo "== $name"
    "$@" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    local line=""
    line=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1 || true)
    if [ "$rc" -eq 0 ]; then
        summary+=("OK      $name ($(($(date +%s) - t0)) s) $line")
    else
        summary+=("FAILED  $name ($(($(date +%s) - t0)) s) $line")
        status=1
    fi
    return "$rc"
}

if step "build" korvel_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
    step "tests" ctest --test-dir build -j "$jobs" --timeout 600
fi
if step "build asan" korvel_build build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVEL_DXF_ONLY=ON \
    -DKORVEL_SANITIZE=ON -DKORVEL_BENCH=OFF; then
    step "tests asan" ctest --test-dir build-asan -j "$jobs" --timeout 600
fi

echo
echo "== Summary ($(($(date +%s) - start)) s)"
printf '%s\n' "${summary[@]}"
# The two ctest runs added up, in ctest's own closing format.
total=0
failed=0
for log in build-logs/tests.log build-logs/tests-asan.log; do
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" 2>/dev/null | tail -1)
    [ -n "$line" ] || continue
    failed=$((failed + $(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$line")))
    total=$((total + $(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")))
done
if [ "$status" -ne 0 ]; then
    echo "SOME STEPS FAILED (logs in build-logs/)"
fi
if [ "$total" -gt 0 ]; then
    echo "$(((total - failed) * 100 / total))% tests passed, $failed tests failed out of $total"
fi
exit "$status"
