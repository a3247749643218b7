#!/bin/bash
# A user's page set-up under Xvfb, driven with xdotool: opens a plan, lays it out on A3
# landscape at 1:50 with a title block through Fichier > Mise en page et Export..., writes it as
# PDF, PNG, JPEG and SVG through the real file dialog, then prints it through Ctrl+P and Qt's
# print dialog to its PDF printer. Checks each file with poppler and librsvg and turns it into an
# image to look at. Exits non-zero when a check fails.
# Usage: scripts/export_demo.sh [path/to/korvel] [plan.dxf] [output dir]
set -euo pipefail
exe=$(realpath "${1:-build/src/app/korvel}")
plan=$(realpath "${2:-build/bench/plan-3k.dxf}")
out=$(realpath -m "${3:-$TMPDIR/korvel-export-demo}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$plan" "$work/plan.dxf"
cd "$work"
HOME="$work" TMPDIR="$work" xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    set -u
    exe=$1 out=$2 failed=0
    check() { if [ "$2" = "$3" ]; then echo "ok   $1: $2"; else echo "FAIL $1: got \"$2\", expected \"$3\""; failed=1; fi; }
    shot() { sleep 1; import -window root -crop 1400x900+0+0 +repage "$out/$1.png"; }
    modal() { for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do echo yes; return; done; echo no; }
    # Fichier > Mise en page et Export..., the third entry from the bottom of the menu.
    page_setup() { xdotool mousemove 29 8 click 1; sleep 0.7; xdotool key Up Up Up Return; sleep 1.5; }
    # The page: A3, Paysage, 1:50, the file type `downs` entries below PDF, the title block on.
    lay_out() {
        xdotool type --delay 80 "A3"; xdotool key Tab Home Tab           # Paysage, the first
        xdotool key Home; xdotool type --delay 80 "1:50"; xdotool key Tab   # searched from the first
        if [ "$1" -ge 0 ]; then xdotool key Home; for _ in $(seq "$1"); do xdotool key Down; done; xdotool key Tab; fi
        xdotool key Tab ctrl+a; xdotool type "Maison Dupont"
    }

    "$exe" plan.dxf >log.txt 2>&1 & pid=$!; sleep 5
    n=0
    for ext in pdf png jpg svg; do
        page_setup
        check "page setup open for $ext" "$(modal "Mise en page et export")" "yes"
        lay_out $n
        [ "$ext" = pdf ] && shot page_setup
        xdotool key Return; sleep 1.5                      # Exporter... : the file dialog
        xdotool type "plan-a3"; xdotool key Return
        for _ in $(seq 40); do [ -s "plan-a3.$ext" ] && break; sleep 0.5; done; sleep 1.5
        check "plan-a3.$ext written" "$([ -s "plan-a3.$ext" ] && echo yes)" "yes"
        n=$((n + 1))
    done
    check "pdf page A3 landscape" "$(pdfinfo plan-a3.pdf | sed -n "s/^Page size: *//p")" "1191 x 842 pts (A3)"
    check "title block in the pdf" "$(pdftotext plan-a3.pdf - | grep -c -e "Maison Dupont" -e "1:50")" "2"
    check "png size" "$(identify -format "%wx%h" plan-a3.png)" "4960x3508"
    check "jpg size" "$(identify -format "%wx%h" plan-a3.jpg)" "4960x3508"
    pdftoppm -r 60 -png plan-a3.pdf "$out/pdf"
    convert plan-a3.png -resize 25% "$out/png.png"
    convert plan-a3.jpg -resize 25% "$out/jpg.png"
    rsvg-convert -b white -w 1240 -o "$out/svg.png" plan-a3.svg

    xdotool key ctrl+p; sleep 1.5
    check "page setup open for printing" "$(modal "Impression")" "yes"
    lay_out -1
    xdotool key Return; sleep 2                           # Imprimer... : Qt print dialog
    shot print_dialog
    xdotool key Return; sleep 5
    printed=$(ls -t ./*.pdf "$HOME"/*.pdf 2>/dev/null | grep -v plan-a3 | head -1)
    check "printed to a PDF file" "$([ -n "$printed" ] && echo yes)" "yes"
    [ -n "$printed" ] && pdftoppm -r 60 -png "$printed" "$out/printed" && pdfinfo "$printed" | grep "Page size"
    kill $pid 2>/dev/null || true
    exit $failed' demo "$exe" "$out"
