#!/bin/bash
# A user's session under Xvfb, driven with xdotool: draws lines, saves them through
# Fichier > Enregistrer sous... and the real file dialog, starts a new drawing (answering the
# question), reopens the file through Fichier > Ouvrir DXF..., then tries undo/redo, the theme
# and unit submenus, a dock entry and the help window. Prints each check; exits non-zero when one
# fails. Saves docs/screenshots/save_dialog.png and reopened.png.
# The click positions suit the window's default fonts.
# Usage: scripts/save_reopen_demo.sh [path/to/korvel] [output dir]
set -euo pipefail
exe=$(realpath "${1:-build/src/app/korvel}")
out=$(realpath "${2:-docs/screenshots}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
HOME="$work" TMPDIR="$work" xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
    set -u
    exe=$1 out=$2 failed=0
    check() { if [ "$2" = "$3" ]; then echo "ok   $1: $2"; else echo "FAIL $1: got \"$2\", expected \"$3\""; failed=1; fi; }
    title() { for w in $(xdotool search --name Korvel); do xdotool getwindowname "$w"; done | grep " — " | head -1; }
    grab() { sleep 1.5; import -window root -crop 1400x900+0+0 +repage "$1"; }
    shot() { sleep 1.5; import -window root -crop 1400x900+0+0 +repage +dither -colors 128 "PNG8:$out/$1.png"; }
    # Dark pixels of the drawing area (the lines; the grid and axes are lighter or coloured).
    ink() { grab canvas.png; convert canvas.png -crop 900x580+200+70 -colorspace gray -threshold 55% -negate \
                -format "%[fx:round(mean*w*h)]" info:; }
    pixel() { convert canvas.png -format "%[hex:u.p{$1}]" info:; }
    click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
    # Escape first: typing "l" while a line is under way would continue it.
    line() { xdotool key Escape; sleep 0.3; xdotool type l; xdotool key Return; sleep 0.5
             while [ $# -ge 2 ]; do click "$1" "$2" 0.4; shift 2; done; xdotool key Escape; sleep 0.5; }
    dxf_lines() { /usr/bin/python3 -c "import ezdxf,sys; print(len(ezdxf.readfile(sys.argv[1]).modelspace().query(\"LINE\")))" "$1"; }
    dxf_units() { /usr/bin/python3 -c "import ezdxf,sys; print(ezdxf.readfile(sys.argv[1]).header.get(\"\$INSUNITS\"))" "$1"; }
    app=" — Korvel - Application CAO 2D"

    "$exe" >log.txt 2>&1 & pid=$!; sleep 4
    check "title at start" "$(title)" "Sans titre$app"
    empty=$(ink)
    click 600 300 0.3                                 # the drawing area takes the keys
    line 400 250 800 250 800 500
    check "title after drawing" "$(title)" "Sans titre*$app"
    drawn=$(ink)
    check "two lines drawn" "$([ "$drawn" -gt $((empty + 300)) ] && echo yes)" "yes"

    click 29 8; click 80 96 1.5                      # Fichier > Enregistrer sous...
    xdotool type plan; shot save_dialog; xdotool key Return; sleep 1
    check "file written with the extension added" "$(ls *.dxf)" "plan.dxf"
    check "lines in the file (read by ezdxf)" "$(dxf_lines plan.dxf)" "2"
    check "title after saving" "$(title)" "plan.dxf$app"

    line 400 600 900 600
    check "title after a change" "$(title)" "plan.dxf*$app"
    click 29 8; click 60 30 1.5                      # Fichier > Nouveau: the question
    grab question.png
    click 707 428                                     # "Ne pas tenir compte"
    check "title after New" "$(title)" "Sans titre$app"
    check "drawing area empty after New" "$(ink)" "$empty"

    click 29 8; click 80 52 1.5                      # Fichier > Ouvrir DXF...
    xdotool type plan.dxf; xdotool key Return; sleep 1.5
    check "title after reopening" "$(title)" "plan.dxf$app"
    check "lines back after reopening" "$([ "$(ink)" -gt $((empty + 300)) ] && echo yes)" "yes"
    shot reopened

    reopened=$(ink)
    line 300 150 1000 150
    after=$(ink)
    check "a line drawn on the reopened drawing" "$([ "$after" -gt $((reopened + 300)) ] && echo yes)" "yes"
    xdotool key ctrl+z; sleep 0.5
    check "Ctrl+Z removes the new line" "$(ink)" "$reopened"
    xdotool key ctrl+y; sleep 0.5
    check "Ctrl+Y puts it back" "$(ink)" "$after"

    click 148 8; click 170 296; click 450 318         # Affichage > Fond de plan > Sombre
    ink >/dev/null; check "dark background" "$([ "$(pixel 700,120)" != FFFFFF ] && echo yes)" "yes"
    click 148 8; click 170 296; click 450 296         # Affichage > Fond de plan > Clair (blanc)
    ink >/dev/null; check "light background again" "$(pixel 700,120)" "FFFFFF"

    click 148 8; click 170 320; click 440 320         # Affichage > Unités du dessin > Millimetres
    xdotool key ctrl+s; sleep 1.5
    check "units saved as millimetres" "$(dxf_units plan.dxf)" "4"

    ink >/dev/null; before=$(pixel 90,300)
    click 148 8; click 170 344                        # Affichage > Outils (dock)
    ink >/dev/null; check "tool dock hidden (the drawing area takes its place)" \
        "$([ "$(pixel 90,300)" != "$before" ] && echo yes)" "yes"
    click 148 8; click 170 344

    click 319 8; click 403 30 1.5                     # Aide > Raccourcis et commandes...
    grab help.png
    xdotool key Return; sleep 0.5
    check "help window opened and closed" "$(compare -metric AE help.png canvas.png null: 2>&1 | awk "{print (\$1 > 10000) ? \"yes\" : \"no\"}")" "yes"

    xdotool mousemove 1250 300; still=$(ink)
    xdotool key Escape; sleep 0.3; xdotool type l; xdotool key Return; sleep 0.5; click 300 400 0.4
    xdotool mousemove 900 450; sleep 0.5; xdotool key Escape; sleep 0.5; xdotool mousemove 1250 300
    # The snap marker stays where the cursor left the drawing area: a few dark pixels, not a line.
    check "Escape drops a line not yet placed" "$([ "$(ink)" -lt $((still + 200)) ] && echo yes)" "yes"
    line 300 450 900 450
    check "title after a change" "$(title)" "plan.dxf*$app"
    click 194 38                                      # toolbar: Enregistrer
    check "toolbar Enregistrer saves to the same file" "$(title) $(dxf_lines plan.dxf)" "plan.dxf$app 4"
    click 49 38                                       # toolbar: Nouveau
    check "toolbar Nouveau" "$(title)" "Sans titre$app"
    click 118 38 1.5                                  # toolbar: Ouvrir
    xdotool type plan.dxf; xdotool key Return; sleep 1.5
    check "toolbar Ouvrir" "$(title)" "plan.dxf$app"

    click 29 8; click 50 210 1.5                      # Fichier > Quitter
    check "Quitter ends the program, no question after saving" "$(kill -0 $pid 2>/dev/null && echo running || echo ended)" "ended"
    kill $pid 2>/dev/null || true
    exit $failed' demo "$exe" "$out"
