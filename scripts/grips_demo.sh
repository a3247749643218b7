#!/bin/bash
# A user's session under Xvfb with the mouse, as a new user would: two lines drawn, the first one
# selected and its end dragged by its grip onto the second one's end; a circle drawn, selected and
# resized by a quadrant grip; a predefined shape (from a drawing that holds one) stretched by a
# corner handle and turned by its round handle. Saves, checks what ezdxf reads, prints each check
# and exits non-zero when one fails; a screenshot after each step in the output folder.
# The click positions suit the window's default layout at 1600 × 1000.
# Usage: scripts/grips_demo.sh [path/to/korvel] [output dir]
set -euo pipefail
exe=$(realpath "${1:-build/src/app/korvel}")
out=$(realpath "${2:-${TMPDIR:-/tmp}/korvel-grips-demo}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The grid snap off, so that a click lands where the cursor is and a grip is found there again.
mkdir -p "$work/.config/Korvel Team"
printf '[snap]\nto_grid=false\n' > "$work/.config/Korvel Team/Korvel.conf"
# A drawing with one predefined shape: a 40 by 20 rectangle about its base point, at (0, 0).
{
    printf '0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nSHAPE_RECTANGLE\n70\n0\n10\n0\n20\n0\n30\n0\n3\nSHAPE_RECTANGLE\n'
    for seg in "-20 -10 20 -10" "20 -10 20 10" "20 10 -20 10" "-20 10 -20 -10"; do
        set -- $seg
        printf '0\nLINE\n8\n0\n10\n%s\n20\n%s\n30\n0\n11\n%s\n21\n%s\n31\n0\n' "$1" "$2" "$3" "$4"
    done
    printf '0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n'
    printf '0\nINSERT\n8\n0\n2\nSHAPE_RECTANGLE\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n'
} > plan.dxf
HOME="$work" TMPDIR="$work" xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    set -u
    exe=$1 out=$2 failed=0
    check() { if [ "$2" = "$3" ]; then echo "ok   $1: $2"; else echo "FAIL $1: got \"$2\", expected \"$3\""; failed=1; fi; }
    shot() { sleep 1; import -window root -crop 1400x900+0+0 +repage +dither -colors 128 "PNG8:$out/$1.png"; }
    click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.4}"; }
    command() { xdotool key Escape; sleep 0.3; xdotool type "$1"; xdotool key Return; sleep 0.6; }
    # Press at the first point, move in steps as a hand does, release at the last.
    drag() {
        xdotool mousemove "$1" "$2" mousedown 1; sleep 0.2
        xdotool mousemove "$(( ($1 + $3) / 2 ))" "$(( ($2 + $4) / 2 ))"; sleep 0.2
        xdotool mousemove "$3" "$4"; sleep 0.4
        [ -n "${5:-}" ] && shot "$5"
        xdotool mouseup 1; sleep 0.5
    }
    py() { /usr/bin/python3 -c "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); m=d.modelspace(); $1" plan.dxf; }

    "$exe" plan.dxf >log.txt 2>&1 & pid=$!; sleep 5
    shot opened
    click 600 400                                     # the drawing area takes the keys

    # Two lines above the shape; the first one selected by a click, its end dragged by its grip
    # onto the end of the second one, where the end snap catches it.
    command l; click 300 100; click 500 140; xdotool key Escape; sleep 0.3
    command l; click 650 120; click 800 170; xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 0.3
    click 400 120; shot line_grips
    drag 500 140 800 170 line_drag
    shot line_joined

    # A circle below it, selected, its right quadrant dragged outwards.
    command c; click 450 620; click 500 620; xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 0.3
    click 450 570; shot circle_grips
    drag 500 620 540 620 circle_drag
    shot circle_resized

    # The shape: a click on its outline gives its handles; its top right corner dragged outwards,
    # then the round handle above it taken to the right of its insertion point.
    xdotool key Escape; sleep 0.3
    click 700 204; shot shape_handles
    drag 952 204 1000 170 shape_stretch
    shot shape_stretched
    drag 605 87 900 378 shape_turn
    shot shape_turned

    xdotool key ctrl+s; sleep 2
    check "line end on the other line end" "$(py "l=m.query(\"LINE\"); print(l[0].dxf.end.isclose(l[1].dxf.end, abs_tol=1e-12))")" "True"
    check "circle radius (units)" "$(py "print(round(m.query(\"CIRCLE\")[0].dxf.radius))")" "5"
    check "shape scales and rotation" "$(py "i=m.query(\"INSERT\")[0]; print(round(i.dxf.xscale, 1), round(i.dxf.yscale, 1), round(i.dxf.rotation))")" "1.1 1.2 -90"
    check "audit errors" "$(py "print(len(d.audit().errors))")" "0"
    kill $pid
    exit $failed
' _ "$exe" "$out"
