#!/bin/bash
# Screenshots of the File, View (units submenu open) and Tools menus and of the help window,
# under Xvfb, driven with xdotool. The click positions suit the window's default fonts.
# Usage: scripts/menu_screenshots.sh [path/to/korvel] [output dir]
set -euo pipefail
exe=$(realpath "${1:-build/src/app/korvel}")
out=$(realpath "${2:-docs/screenshots}")
home=$(mktemp -d)
HOME="$home" xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "
    shot() { sleep 2.5; import -window root -crop 1400x900+0+0 +repage +dither -colors 128 \"PNG8:$out/\$1.png\"; }
    esc() { for i in 1 2 3; do xdotool key Escape; sleep 0.5; done; }
    '$exe' & pid=\$!; sleep 4
    xdotool mousemove 29 8 click 1; shot menu_fichier; esc
    xdotool mousemove 148 8 click 1; sleep 1; xdotool mousemove 170 320; shot menu_affichage; esc
    xdotool mousemove 600 300 click 1; sleep 0.3; xdotool type l; xdotool key Return; sleep 0.5
    xdotool mousemove 274 8 click 1; sleep 0.5; xdotool mousemove 300 32; sleep 1
    xdotool mousemove 500 75; shot menu_outils; esc
    xdotool mousemove 319 8 click 1; sleep 1; xdotool mousemove 403 30 click 1; shot help
    xdotool key Return; sleep 0.4; kill \$pid"
rm -rf "$home"
