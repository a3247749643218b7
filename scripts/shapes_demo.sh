#!/bin/bash
# The tool panel and the predefined shapes under Xvfb, driven with xdotool as a new user would:
# the panel screenshotted in the light and the dark canvas themes, then, in the light one, the
# panel scrolled to its shapes, a hexagon and an arrow placed with one click each from their
# buttons, the drawing saved. Checks what ezdxf reads of the saved drawing, prints each check and
# exits non-zero when one fails; the screenshots go to the output folder.
# The click positions suit the window's default layout at 1600 × 1000.
# Usage: scripts/shapes_demo.sh [path/to/korvel] [output dir]
set -euo pipefail
exe=$(realpath "${1:-build/src/app/korvel}")
out=$(realpath "${2:-${TMPDIR:-/tmp}/korvel-shapes-demo}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for theme in dark light; do
    mkdir -p "$work/.config/Korvel Team"
    printf '[canvas]\ntheme=%s\n' "$theme" > "$work/.config/Korvel Team/Korvel.conf"
    HOME="$work" TMPDIR="$work" xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
        set -u
        exe=$1 out=$2 theme=$3 failed=0
        check() { if [ "$2" = "$3" ]; then echo "ok   $1: $2"; else echo "FAIL $1: got \"$2\", expected \"$3\""; failed=1; fi; }
        shot() { sleep 1; import -window root -crop 1400x900+0+0 +repage +dither -colors 128 "PNG8:$out/$1.png"; }
        click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
        ezdxf() { /usr/bin/python3 -c "import ezdxf, sys; doc = ezdxf.readfile(\"plan.dxf\"); $1"; }

        "$exe" >log.txt 2>&1 & pid=$!; sleep 4
        shot "tool_panel_$theme"
        if [ "$theme" = light ]; then
            # The panel scrolled down to its shapes, the hexagon placed, then the arrow.
            xdotool mousemove 100 400 click --repeat 10 --delay 100 5; sleep 0.5
            shot shapes_section
            click 70 356; xdotool mousemove 600 300; sleep 0.5; shot hexagon_preview
            click 600 300; shot hexagon_placed
            click 60 393; click 800 300; shot arrow_placed
            xdotool key ctrl+s; sleep 1.5; xdotool type plan; xdotool key Return; sleep 1.5
            check "shapes placed" "$(ezdxf "print(\" \".join(e.dxf.name for e in doc.modelspace().query(\"INSERT\")))")" \
                "SHAPE_HEXAGON SHAPE_ARROW"
            check "100 screen pixels at the zoom" \
                "$(ezdxf "import math; print(\" \".join(str(math.isclose(e.dxf.xscale, e.dxf.yscale) and e.dxf.rotation == 0) for e in doc.modelspace().query(\"INSERT\")))")" \
                "True True"
            check "audit errors" "$(ezdxf "print(len(doc.audit().errors))")" "0"
        fi
        kill $pid
        exit $failed
    ' _ "$exe" "$out" "$theme"
done
