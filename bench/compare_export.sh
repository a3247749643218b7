#!/usr/bin/env bash
# Times `korvel-dxf export` and LibreCAD's dxf2pdf (Debian's librecad, a peer to measure against,
# not a dependency) in the same run on the same plan: a PDF fitted to the page (A1 landscape for
# Korvel), then Korvel's PNG on A3 at 300 dots per inch. Wall-clock and processor times and the peak
# memory of each program, from /usr/bin/time.
# Usage: bench/compare_export.sh [BUILD_DIR] [FILE.dxf]   (default: build, the 100k plan)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
file=${2:-$build/bench/plan-100k.dxf}
korvel="$build/src/cli/korvel-dxf"
[ -x "$korvel" ] || { echo "$korvel manque : construisez d'abord (ninja -C $build korvel-dxf)" >&2; exit 1; }
if [ ! -f "$file" ]; then
    [ -x "$build/bench/gen_plan" ] || { echo "$build/bench/gen_plan manque" >&2; exit 1; }
    "$build/bench/gen_plan" 100000 "$file"
fi
out=$(mktemp -d "${TMPDIR:-/tmp}/korvel-export-bench.XXXXXX")
trap 'rm -rf "$out"' EXIT
cp "$file" "$out/plan.dxf"
echo "Fichier : $file ($(du -m "$file" | cut -f1) Mo)"

# measure NAME COMMAND...: one run, its figures on one line.
measure()
{
    local name=$1
    shift
    local t="$out/$name.time"
    if ! QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%e %U %S %M' -o "$t" "$@" >"$out/$name.log" 2>&1; then
        echo "$name : échec ($(tail -1 "$out/$name.log"))" >&2
        return 1
    fi
    read -r wall user sys kb <"$t"
    local cpu
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
    printf '%-34s %8s s %8.2f s %8d Mo\n' "$name" "$wall" "$cpu" $((kb / 1024))
    echo "$name $wall $cpu" >>"$out/figures"
}

printf '%-34s %10s %10s %11s\n' "" "réel" "CPU" "mémoire max"
measure "korvel-dxf export, PDF A1" "$korvel" export "$out/plan.dxf" "$out/korvel.pdf" --page A1
if command -v librecad >/dev/null; then
    # dxf2pdf writes plan.pdf beside the drawing; Debian's version takes no value after its paper
    # and output options, so it prints on its own default paper, which the listing below shows.
    measure "librecad dxf2pdf -a, PDF" bash -c 'cd "$1" && librecad dxf2pdf -a plan.dxf && mv plan.pdf librecad.pdf' librecad "$out"
else
    echo "librecad absent (apt-get install librecad) : pas de comparaison" >&2
fi
measure "korvel-dxf export, PNG A3 300 dpi" "$korvel" export "$out/plan.dxf" "$out/korvel.png" --page A3
for pdf in "$out"/*.pdf; do
    echo "$(basename "$pdf") : $(pdfinfo "$pdf" 2>/dev/null | sed -n 's/^Page size: *//p'), $(du -k "$pdf" | cut -f1) Ko"
done
awk '/^korvel-dxf export, PDF/ { kw = $(NF-1); kc = $NF } /^librecad/ { lw = $(NF-1); lc = $NF }
     END { if (lw) printf "PDF : Korvel %.1f fois plus rapide que LibreCAD (réel), %.1f fois (CPU)\n", lw / kw, lc / kc }' \
    "$out/figures"
