#!/bin/bash
# The autosave and its recovery with the real program under Xvfb: draw two lines, let one
# autosave run (every 3 s here), kill the program with SIGKILL, start it again, accept the
# recovery, then close normally (discarding) and check that the recovery file is gone.
# Usage: scripts/recovery_demo.sh [path/to/korvel] [output dir for screenshots]
set -euo pipefail
exe=$(realpath "${1:-build/src/app/korvel}")
out=$(realpath "${2:-docs/screenshots}")
work=$(mktemp -d)
mkdir -p "$work/home/.config/Korvel Team" "$work/tmp"
printf '[file]\nautosave_minutes=0.05\n' > "$work/home/.config/Korvel Team/Korvel.conf"
HOME="$work/home" TMPDIR="$work/tmp" xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "
    set -u
    shot() { import -window root -crop 1400x900+0+0 +repage +dither -colors 128 \"PNG8:$out/\$1.png\"; }
    recovery=\$TMPDIR/Korvel/autosave.dxf
    '$exe' >/dev/null 2>&1 & pid=\$!; sleep 4
    xdotool mousemove 700 400 click 1; sleep 0.3; xdotool type l; xdotool key Return; sleep 0.3
    for p in '500 300' '850 480' '850 250'; do xdotool mousemove \$p click 1; sleep 0.3; done
    xdotool key Escape; sleep 5
    [ -f \"\$recovery\" ] && echo 'autosave written' || echo 'NO AUTOSAVE'
    kill -9 \$pid; wait \$pid 2>/dev/null || true
    '$exe' >/dev/null 2>&1 & pid=\$!; sleep 4
    shot recovery_offer; xdotool key Return; sleep 2; shot recovery_done
    xdotool mousemove 300 650 click 1; sleep 0.3
    xdotool key ctrl+q; sleep 1.5; xdotool key Tab; sleep 0.2; xdotool key space; sleep 1.5
    if kill -0 \$pid 2>/dev/null; then echo 'STILL RUNNING'; kill \$pid; fi
    [ -f \"\$recovery\" ] && echo 'RECOVERY FILE LEFT' || echo 'recovery file removed at close'"
rm -rf "$work"
