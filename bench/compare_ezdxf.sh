#!/usr/bin/env bash
# Times Korvel's DXF library and ezdxf (/usr/bin/python3, python3-ezdxf) reading and writing the
# same plan in the same run, with the peak memory of each.
# Usage: bench/compare_ezdxf.sh [BUILD_DIR] [FILE.dxf]   (default: build, the 100k plan)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
file=${2:-$build/bench/plan-100k.dxf}
for prog in gen_plan bench_dxf_io; do
    if [ ! -x "$build/bench/$prog" ]; then
        echo "$build/bench/$prog manque : construisez d'abord (ninja -C $build)" >&2
        exit 1
    fi
done
if [ ! -f "$file" ]; then
    "$build/bench/gen_plan" 100000 "$file"
fi
echo "Fichier : $file ($(du -m "$file" | cut -f1) Mo)"

korvel=$("$build/bench/bench_dxf_io" --once "$file")
ezdxf=$(/usr/bin/python3 - "$file" <<'PY'
import os, resource, sys, tempfile, time
import ezdxf
t0 = time.perf_counter()
doc = ezdxf.readfile(sys.argv[1])
t1 = time.perf_counter()
peak_read = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
out = os.path.join(tempfile.gettempdir(), "korvel-bench-ezdxf.dxf")
doc.saveas(out)
t2 = time.perf_counter()
os.remove(out)
print(f"entities={len(doc.modelspace())}")
print(f"read_seconds={t1 - t0:.3f}")
print(f"write_seconds={t2 - t1:.3f}")
print(f"peak_rss_read_mb={peak_read:.1f}")
print(f"peak_rss_mb={resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.1f}")
PY
)
get() { sed -n "s/^$1=//p" <<<"$2"; }
printf '%-8s %10s %12s %14s %20s %16s\n' "" entités "lecture (s)" "écriture (s)" "mémoire lecture (Mo)" "mémoire max (Mo)"
for who in korvel ezdxf; do
    v=${!who}
    printf '%-8s %10s %12s %14s %20s %16s\n' "$who" "$(get entities "$v")" "$(get read_seconds "$v")" \
        "$(get write_seconds "$v")" "$(get peak_rss_read_mb "$v")" "$(get peak_rss_mb "$v")"
done
awk -v k="$(get read_seconds "$korvel")" -v e="$(get read_seconds "$ezdxf")" \
    -v kw="$(get write_seconds "$korvel")" -v ew="$(get write_seconds "$ezdxf")" \
    'BEGIN { printf "Lecture : Korvel %.1f fois plus rapide qu'"'"'ezdxf ; écriture : %.1f fois\n", e / k, ew / kw }'
