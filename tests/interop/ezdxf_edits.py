"""Compares, as ezdxf reads a file, each copy with its original moved by a matrix: the largest
distance from a point of the copy's drawn geometry to the original's geometry mapped by the
matrix, and back. Arguments: the file, the matrix (16 numbers, row-major, column vectors),
then pairs "original:copy" of handles. Prints one JSON object keyed by the copy's handle."""
import json
import sys

import ezdxf
from ezdxf import path
from ezdxf.math import Matrix44, Vec3

FLAT = 0.001


def polylines(e):
    t = e.dxftype()
    if t == "POINT":
        return [[Vec3(e.dxf.location)]]
    if t in ("INSERT", "DIMENSION"):
        out = []
        for v in e.virtual_entities():
            out += polylines(v)
        return out
    if t == "HATCH":
        return [list(p.flattening(FLAT)) for p in path.from_hatch(e)]
    if t in ("TEXT", "MTEXT", "ATTRIB"):
        return []
    try:
        return [list(path.make_path(e).flattening(FLAT))]
    except TypeError:
        return []


def seg_dist(p, a, b):
    ab = b - a
    l2 = ab.magnitude_square
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, (p - a).dot(ab) / l2))
    return (a + ab * t - p).magnitude


def dist_to(p, lines):
    best = 1e300
    for line in lines:
        if len(line) == 1:
            best = min(best, (line[0] - p).magnitude)
        for i in range(1, len(line)):
            best = min(best, seg_dist(p, line[i - 1], line[i]))
    return best


def deviation(a, b):
    worst = 0.0
    for x, y in ((a, b), (b, a)):
        for line in x:
            for p in line:
                worst = max(worst, dist_to(p, y))
    return worst


def main():
    doc = ezdxf.readfile(sys.argv[1])
    m = [float(x) for x in sys.argv[2].split(",")]
    # ezdxf multiplies row vectors: the transpose.
    matrix = Matrix44([m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13],
                       m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]])
    out = {}
    if sys.argv[3:] == ["halves"]:
        msp = list(doc.modelspace())
        half = len(msp) // 2
        pairs = [(msp[i], msp[i + half], str(i)) for i in range(half)]
    else:
        pairs = []
        for pair in sys.argv[3:]:
            h0, h1 = pair.split(":")
            pairs.append((doc.entitydb.get(h0), doc.entitydb.get(h1), h1))
    for original, copy, key in pairs:
        h1 = key
        if original is None or copy is None:
            out[h1] = {"missing": True}
            continue
        mapped = [list(matrix.transform_vertices(line)) for line in polylines(original)]
        got = polylines(copy)
        res = {"type": copy.dxftype(), "points": sum(len(x) for x in got), "deviation": deviation(mapped, got)}
        if copy.dxftype() == "TEXT":
            res["backward"] = bool(copy.dxf.get("text_generation_flag", 0) & 2)
        out[h1] = res
    print(json.dumps(out))


main()
