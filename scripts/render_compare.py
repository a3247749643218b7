#!/usr/bin/python3
"""Paints every DXF file of a folder with Korvel (korvel-render) and with ezdxf's drawing add-on
over the same extent and size, measures how much ink one picture has that the other lacks, ranks
the files by that difference and makes a contact sheet of the worst ones side by side.

Usage: scripts/render_compare.py [CORPUS] [--build DIR] [--out DIR] [--size WxH] [--worst N]
                                 [--threshold T] [--jobs N] [--only SUBSTRING] [--store DIR]
CORPUS defaults to ../shared/dxf-corpus beside the repository, DIR to build, the output folder to
$TMPDIR/korvel-render-compare. --store writes the regression test's pictures and thresholds
(tests/view/looks, made at --size 320x240). Needs /usr/bin/python3 with python3-ezdxf and python3-matplotlib.

--reference FILE OUT.png WIDTH HEIGHT X0 Y0 X1 Y1 paints one file with ezdxf alone (used by the
comparison itself, in a separate process so that a file ezdxf hangs on can be given up).
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INK_LEVEL = 90  # sum of the three channels' distance from white that counts as ink
BLUR_PX = 2  # ink this close in the other picture counts as matching


def paint_reference(path, out, width, height, view):
    """ezdxf's picture of the model space over `view` (x0, y0, x1, y1), white background."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import ezdxf
    from ezdxf import recover
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties

    try:
        doc = ezdxf.readfile(path)
    except ezdxf.DXFStructureError:
        doc, _ = recover.readfile(path)
    msp = doc.modelspace()
    dpi = 100
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    fig.patch.set_facecolor("white")
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    props = LayoutProperties.from_layout(msp)
    props.set_colors("#ffffff")
    ctx = RenderContext(doc)
    Frontend(ctx, MatplotlibBackend(ax, adjust_figure=False)).draw_layout(
        msp, finalize=False, layout_properties=props)
    ax.set_facecolor("white")
    x0, y0, x1, y1 = view
    ax.set_xlim(x0, x1)
    ax.set_ylim(y0, y1)
    ax.set_aspect("auto")
    fig.savefig(out, dpi=dpi, facecolor="white")
    plt.close(fig)


def ink(image_path):
    rgb = np.asarray(Image.open(image_path).convert("RGB"), dtype=np.int32)
    return (765 - rgb.sum(axis=2)) > INK_LEVEL


def widen(mask, radius):
    """Ink grown by `radius` pixels in every direction (a square max filter)."""
    out = mask.copy()
    h, w = mask.shape
    for dy in range(-radius, radius + 1):
        for dx in range(-radius, radius + 1):
            ys, yd = (slice(dy, h), slice(0, h - dy)) if dy >= 0 else (slice(0, h + dy), slice(-dy, h))
            xs, xd = (slice(dx, w), slice(0, w - dx)) if dx >= 0 else (slice(0, w + dx), slice(-dx, w))
            out[yd, xd] |= mask[ys, xs]
    return out


def difference(a, b):
    """Share of the ink of both pictures that has no ink near it in the other: 0 same, 1 disjoint."""
    total = int(a.sum()) + int(b.sum())
    if total == 0:
        return 0.0
    lone = int((a & ~widen(b, BLUR_PX)).sum()) + int((b & ~widen(a, BLUR_PX)).sum())
    return lone / total


def compare_one(args, rel):
    src = os.path.join(args.corpus, rel)
    stem = rel.replace("/", "__")
    ours = os.path.join(args.out, stem + ".korvel.png")
    ref = os.path.join(args.out, stem + ".ezdxf.png")
    w, h = args.size
    row = {"file": rel, "diff": None, "ours": "", "ezdxf": "", "note": ""}
    try:
        run = subprocess.run([args.render, src, ours, "--size", f"{w}x{h}"], capture_output=True, text=True,
                             timeout=args.timeout)
    except subprocess.TimeoutExpired:
        row["note"] = "korvel: temps dépassé"
        return row
    view_line = [l for l in run.stdout.splitlines() if l.startswith("vue ")]
    if run.returncode != 0 or not view_line:
        row["note"] = "korvel: " + (run.stderr.strip().splitlines() or ["échec"])[-1]
        return row
    row["ours"] = ours
    view = view_line[0].split()[1:]
    row["view"] = view
    # ezdxf's picture depends only on the file and the view: kept from an earlier run into the same folder.
    view_file = ref + ".view"
    if os.path.exists(ref) and os.path.exists(view_file) and open(view_file).read() == " ".join(view):
        row["ezdxf"] = ref
        row["diff"] = difference(ink(ours), ink(ref))
        return row
    if args.reuse_only:
        row["note"] = "ezdxf: pas d'image gardée"
        return row
    try:
        ez = subprocess.run([sys.executable, os.path.abspath(__file__), "--reference", src, ref, str(w), str(h)] + view,
                            capture_output=True, text=True, timeout=args.timeout)
        if ez.returncode != 0:
            row["note"] = "ezdxf: " + (ez.stderr.strip().splitlines() or ["échec"])[-1][:120]
            return row
    except subprocess.TimeoutExpired:
        row["note"] = "ezdxf: temps dépassé"
        return row
    with open(view_file, "w") as f:
        f.write(" ".join(view))
    row["ezdxf"] = ref
    row["diff"] = difference(ink(ours), ink(ref))
    return row


def store_references(rows, folder, margin=0.05):
    """The test's data: for each file that agrees, its ezdxf picture as black ink on white, its view
    and a threshold a little above today's difference (tests/view/test_corpus_look.cpp)."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "looks.tsv"), "w") as f:
        f.write("file\tpicture\tx0\ty0\tx1\ty1\tthreshold\n")
        for r in sorted(rows, key=lambda r: r["file"]):
            name = r["file"].replace("/", "__").rsplit(".", 1)[0] + ".png"
            Image.fromarray(~ink(r["ezdxf"])).convert("1").save(os.path.join(folder, name), optimize=True)
            threshold = min(1.0, np.ceil((r["diff"] + margin) * 100) / 100)
            f.write("\t".join([r["file"], name] + r["view"] + [f"{threshold:.2f}"]) + "\n")


def contact_sheet(rows, out, size, columns=2):
    w, h = size
    tw, th = (w, h) if w <= 400 else (w // 2, h // 2)
    label = 14
    cell_w, cell_h = 2 * tw + 12, th + label + 8
    n = len(rows)
    lines = (n + columns - 1) // columns
    sheet = Image.new("RGB", (columns * cell_w, max(1, lines) * cell_h), "white")
    draw = ImageDraw.Draw(sheet)
    for i, row in enumerate(rows):
        x, y = (i % columns) * cell_w, (i // columns) * cell_h
        draw.text((x + 2, y + 1), f"{row['diff']:.2f} {row['file']}"[:90], fill="black")
        for k, key in enumerate(("ours", "ezdxf")):
            pic = Image.open(row[key]).convert("RGB").resize((tw, th), Image.LANCZOS)
            sheet.paste(pic, (x + k * (tw + 4), y + label))
            draw.rectangle([x + k * (tw + 4), y + label, x + k * (tw + 4) + tw - 1, y + label + th - 1],
                           outline=(0, 120, 220) if k == 0 else (220, 120, 0))
    sheet.save(out)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--reference":
        a = sys.argv[2:]
        paint_reference(a[0], a[1], int(a[2]), int(a[3]), tuple(float(v) for v in a[4:8]))
        return 0
    p = argparse.ArgumentParser(description="Korvel contre ezdxf : images du même dessin comparées.")
    p.add_argument("corpus", nargs="?", default=os.path.join(ROOT, "..", "shared", "dxf-corpus"))
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--out", default=os.path.join(tempfile.gettempdir(), "korvel-render-compare"))
    p.add_argument("--size", default="320x240")
    p.add_argument("--worst", type=int, default=24)
    p.add_argument("--threshold", type=float, default=0.25)
    p.add_argument("--jobs", type=int, default=2)
    p.add_argument("--timeout", type=float, default=60)
    p.add_argument("--only", default="")
    p.add_argument("--reuse-only", action="store_true", help="ne compare que les fichiers dont l'image d'ezdxf est gardée")
    p.add_argument("--store", default="", help="écrit les images de référence et les seuils du test dans ce dossier")
    args = p.parse_args()
    args.size = tuple(int(v) for v in args.size.lower().split("x"))
    args.render = os.path.join(args.build, "src", "app", "korvel-render")
    if not os.access(args.render, os.X_OK):
        print(f"{args.render} manque : construisez korvel-render d'abord", file=sys.stderr)
        return 1
    if not os.path.isdir(args.corpus):
        print(f"corpus introuvable : {args.corpus}", file=sys.stderr)
        return 1
    os.makedirs(args.out, exist_ok=True)
    files = sorted(os.path.relpath(os.path.join(d, f), args.corpus) for d, _, fs in os.walk(args.corpus) for f in fs
                   if f.lower().endswith(".dxf") and args.only in os.path.join(d, f))
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rows = list(pool.map(lambda rel: compare_one(args, rel), files))
    drawn = sorted((r for r in rows if r["diff"] is not None), key=lambda r: -r["diff"])
    failed = [r for r in rows if r["diff"] is None]
    with open(os.path.join(args.out, "report.tsv"), "w") as f:
        f.write("diff\tfile\tnote\n")
        for r in drawn + failed:
            f.write(("" if r["diff"] is None else f"{r['diff']:.4f}") + f"\t{r['file']}\t{r['note']}\n")
    worst = [r for r in drawn if r["diff"] > 0][:args.worst]
    if worst:
        contact_sheet(worst, os.path.join(args.out, "contact.png"), args.size)
    if args.store:
        store_references([r for r in drawn if r["diff"] <= args.threshold], args.store)
    agree = sum(1 for r in drawn if r["diff"] <= args.threshold)
    for r in drawn[:args.worst]:
        print(f"{r['diff']:.3f}  {r['file']}")
    for r in failed:
        print(f"  -    {r['file']}  {r['note']}")
    share = 100.0 * agree / len(drawn) if drawn else 0.0
    print(f"{agree} / {len(drawn)} fichiers dessinés par les deux concordent (écart <= {args.threshold}) : {share:.1f} %; "
          f"{len(failed)} non comparés. Rapport et planche : {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
