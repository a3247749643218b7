#!/bin/bash
# The autosave and its recovery with the real program under Xvfb, two programs at once: each
# draws its own lines and autosaves (every 3 s here); the first is killed with SIGKILL, the second
# closed normally (discarding). A third start offers the killed program's work, and only that;
# accepted, it comes back; a normal close then leaves no copy behind.
# Usage: scripts/recovery_demo.sh [path/to/korvel] [output dir for screenshots]
set -euo pipefail
exe=$(realpath "${1:-build/src/app/korvel}")
out=$(realpath "${2:-docs/screenshots}")
work=$(mktemp -d)
mkdir -p "$work/home/.config/Korvel Team"
printf '[file]\nautosave_minutes=0.05\n' > "$work/home/.config/Korvel Team/Korvel.conf"
HOME="$work/home" xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "
    set -u
    shot() { import -window root -crop 1400x900+0+0 +repage +dither -colors 128 \"PNG8:$out/\$1.png\"; }
    folder=\$HOME/'.local/share/Korvel Team/Korvel/recovery'
    copies() { echo \"\$1: \$(cd \"\$folder\" && ls recovery-*.dxf 2>/dev/null | tr '\n' ' ')\"; }
    # Draws a chain of lines through the given points in the window on top.
    draw() {
        xdotool mousemove 700 400 click 1; sleep 0.3; xdotool type l; xdotool key Return; sleep 0.3
        for p in \"\$@\"; do xdotool mousemove \$p click 1; sleep 0.3; done
        xdotool key Escape
    }
    '$exe' >/dev/null 2>&1 & killed=\$!; sleep 4
    draw '500 300' '850 480' '850 250'
    '$exe' >/dev/null 2>&1 & closed=\$!; sleep 4
    draw '300 500' '450 620'
    sleep 5
    copies 'two programs drawing'
    kill -9 \$killed; wait \$killed 2>/dev/null || true
    xdotool key ctrl+q; sleep 1.5; xdotool key Tab; sleep 0.2; xdotool key space; sleep 1.5
    if kill -0 \$closed 2>/dev/null; then echo 'STILL RUNNING'; kill \$closed; fi
    copies 'first killed, second closed'
    '$exe' >/dev/null 2>&1 & pid=\$!; sleep 4
    shot recovery_offer; xdotool key Return; sleep 2; shot recovery_done
    copies 'recovered'
    xdotool mousemove 300 650 click 1; sleep 0.3
    xdotool key ctrl+q; sleep 1.5; xdotool key Tab; sleep 0.2; xdotool key space; sleep 1.5
    if kill -0 \$pid 2>/dev/null; then echo 'STILL RUNNING'; kill \$pid; fi
    copies 'third closed'"
rm -rf "$work"
