#!/bin/bash
# Screenshots of the main window under Xvfb in the light and dark canvas themes.
# Usage: scripts/screenshots.sh [path/to/korvel] [output dir]
set -euo pipefail
exe=$(realpath "${1:-build/src/app/korvel}")
out=$(realpath "${2:-docs/screenshots}")
for theme in light dark; do
    home=$(mktemp -d)
    mkdir -p "$home/.config/Korvel Team"
    printf '[canvas]\ntheme=%s\n' "$theme" > "$home/.config/Korvel Team/Korvel.conf"
    HOME="$home" xvfb-run -a -s "-screen 0 1600x1000x24" bash -c \
        "'$exe' & pid=\$!; sleep 5; import -window root -crop 1400x900+0+0 +repage +dither -colors 64 'PNG8:$out/main_window_$theme.png'; kill \$pid"
    rm -rf "$home"
done
