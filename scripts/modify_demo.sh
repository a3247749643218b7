#!/bin/bash
# A user's session under Xvfb, driven with xdotool through the command line and the mouse: a wall
# drawn as a polyline and offset to its thickness, two corners filleted and chamfered, a window
# symbol arrayed along a wall with the Réseau dialog (one row of three), a room scaled. Checks what ezdxf reads of
# the saved drawing, prints each check and exits non-zero when one fails; saves a screenshot after
# each step in the output folder.
# The click positions suit the window's default layout at 1600 × 1000.
# Usage: scripts/modify_demo.sh [path/to/korvel] [output dir]
set -euo pipefail
exe=$(realpath "${1:-build/src/app/korvel}")
out=$(realpath "${2:-${TMPDIR:-/tmp}/korvel-modify-demo}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
HOME="$work" TMPDIR="$work" xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    set -u
    exe=$1 out=$2 failed=0
    check() { if [ "$2" = "$3" ]; then echo "ok   $1: $2"; else echo "FAIL $1: got \"$2\", expected \"$3\""; failed=1; fi; }
    shot() { sleep 1; import -window root -crop 1400x900+0+0 +repage +dither -colors 128 "PNG8:$out/$1.png"; }
    click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.4}"; }
    command() { xdotool key Escape; sleep 0.3; xdotool type "$1"; xdotool key Return; sleep 0.6; }
    # A command on the selection: no Escape, which would clear it.
    typed() { xdotool type "$1"; xdotool key Return; sleep 0.6; }
    count() { /usr/bin/python3 -c "import ezdxf,sys; print(len(ezdxf.readfile(sys.argv[1]).modelspace().query(sys.argv[2])))" plan.dxf "$1"; }
    audit() { /usr/bin/python3 -c "import ezdxf,sys; print(len(ezdxf.readfile(sys.argv[1]).audit().errors))" plan.dxf; }

    "$exe" >log.txt 2>&1 & pid=$!; sleep 4
    click 600 300                                     # the drawing area takes the keys

    # The wall: a polyline, then its offset 20 pixels inside.
    command pl; click 260 130; click 660 130; click 660 420; xdotool key Return; sleep 0.5
    command o; click 460 130; xdotool mousemove 460 150; sleep 0.5; shot offset_preview
    click 460 150; shot offset_done

    # Two corners of lines, filleted and chamfered.
    command l; click 760 130; click 1010 130; xdotool key Escape
    command l; click 760 130; click 760 310; xdotool key Escape
    command ra; typed 30; click 900 130; click 760 230; shot fillet
    command l; click 760 390; click 1010 390; xdotool key Escape
    command l; click 760 390; click 760 600; xdotool key Escape
    command ch; typed 30; click 900 390; click 760 500; shot chamfer

    # A window symbol arrayed along the wall with the dialog: one row of three, 60 apart.
    field() { click "$1" "$2" 0.2; xdotool key ctrl+a; xdotool type "$3"; sleep 0.2; }
    command c; click 300 220; click 310 220; xdotool key Escape; sleep 0.3
    click 310 220; typed res; sleep 1
    field 735 303 1; field 735 360 60; shot array_dialog; xdotool key Return; sleep 0.8; shot array

    # A room drawn as a rectangle, selected and scaled by 1.5 about its corner.
    command r; click 300 480; click 450 600; xdotool key Escape; sleep 0.3
    click 375 480; typed ec; click 300 600; typed 1,5; shot scale

    xdotool key ctrl+s; sleep 1.5; typed plan; sleep 1.5
    check "offset polyline beside the wall" "$(count LWPOLYLINE)" "3"
    check "fillet arc" "$(count ARC)" "1"
    check "lines with the chamfer cut" "$(count LINE)" "5"
    check "circles of the array" "$(count CIRCLE)" "3"
    check "room scaled by 1.5" "$(/usr/bin/python3 -c "import ezdxf,sys; p=[e for e in ezdxf.readfile(sys.argv[1]).modelspace().query(\"LWPOLYLINE\") if e.closed][0]; xs=[v[0] for v in p.get_points()]; print(round((max(xs)-min(xs))/150, 3))" plan.dxf)" "1.5"
    check "audit errors" "$(audit)" "0"
    kill $pid
    exit $failed
' _ "$exe" "$out"
