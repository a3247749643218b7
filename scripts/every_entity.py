#!/usr/bin/python3
"""Writes docs/fixtures/every_entity.dxf: one drawing with every entity type the canvas draws,
in colours, lineweights and linetypes, for screenshots and rendering tests.

Usage: scripts/every_entity.py [output.dxf]   (needs python3-ezdxf)
"""
import math
import sys

import ezdxf
from ezdxf import const

out = sys.argv[1] if len(sys.argv) > 1 else "docs/fixtures/every_entity.dxf"
doc = ezdxf.new("R2018", setup=True)
doc.header["$INSUNITS"] = 6
msp = doc.modelspace()

doc.layers.add("MURS", color=7, lineweight=50)
doc.layers.add("AXES", color=1, linetype="CENTER")
doc.layers.add("CACHE", color=5, linetype="DASHED")
doc.layers.add("HACHURES", color=3)
doc.layers.add("TEXTES", color=7)
doc.layers.add("COTES", color=6)
doc.header["$LTSCALE"] = 1.0

# Lines: one per ACI colour 1..6 and a lineweight ladder.
for i, color in enumerate(range(1, 7)):
    msp.add_line((0, 100 - 4 * i), (40, 100 - 4 * i), dxfattribs={"color": color})
for i, lw in enumerate([13, 25, 35, 50, 70, 100, 140, 211]):
    msp.add_line((50, 100 - 3 * i), (90, 100 - 3 * i), dxfattribs={"lineweight": lw})
# Linetypes: by layer and by entity.
msp.add_line((0, 70), (90, 70), dxfattribs={"layer": "AXES"})
msp.add_line((0, 66), (90, 66), dxfattribs={"layer": "CACHE"})
msp.add_line((0, 62), (90, 62), dxfattribs={"linetype": "DASHDOT", "color": 30})
msp.add_line((0, 58), (90, 58), dxfattribs={"linetype": "PHANTOM", "color": 140})

# Walls: closed light polyline with a bulged corner, on a heavy layer.
msp.add_lwpolyline([(0, 0, 0), (60, 0, 0), (60, 30, 0.4), (40, 50, 0), (0, 50, 0)], format="xyb",
                   close=True, dxfattribs={"layer": "MURS"})

# Hatch with an island (pattern) and a solid hatch.
hatch = msp.add_hatch(color=3, dxfattribs={"layer": "HACHURES"})
hatch.set_pattern_fill("ANSI31", scale=0.5)
hatch.paths.add_polyline_path([(5, 5), (30, 5), (30, 25), (5, 25)], is_closed=True,
                              flags=const.BOUNDARY_PATH_EXTERNAL)
hatch.paths.add_polyline_path([(12, 10), (22, 10), (22, 18), (12, 18)], is_closed=True,
                              flags=const.BOUNDARY_PATH_OUTERMOST)
solid = msp.add_hatch(color=4)
solid.set_solid_fill(color=4)
solid.paths.add_polyline_path([(35, 5), (55, 5), (55, 20), (35, 20)], is_closed=True,
                              flags=const.BOUNDARY_PATH_EXTERNAL)
solid.paths.add_polyline_path([(40, 9), (50, 9), (50, 16), (40, 16)], is_closed=True,
                              flags=const.BOUNDARY_PATH_OUTERMOST)

# A block of red and BYBLOCK content, inserted plain and rotated, scaled, in blue.
chair = doc.blocks.new("CHAISE")
chair.add_lwpolyline([(0, 0), (4, 0), (4, 4), (0, 4)], close=True, dxfattribs={"color": 1})
chair.add_line((0, 4), (0, 6), dxfattribs={"color": 0})
chair.add_line((4, 4), (4, 6), dxfattribs={"color": 0})
chair.add_arc((2, 6), 2, 0, 180, dxfattribs={"color": 0})
chair.add_circle((2, 2), 1, dxfattribs={"color": 1})
msp.add_blockref("CHAISE", (70, 5))
msp.add_blockref("CHAISE", (85, 10), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2, "color": 5})

# Dimensions with their geometry blocks.
# Drawing units are metres on paper at 1:100: text 2.5 units high would be 2.5 m, hence dimscale.
look = {"dimtxt": 0.25, "dimasz": 0.2, "dimscale": 8, "dimlfac": 1, "dimdec": 2}
dim = msp.add_linear_dim(base=(0, -8), p1=(0, 0), p2=(60, 0), dimstyle="EZDXF", override=look,
                         dxfattribs={"layer": "COTES"})
dim.render()
dim = msp.add_aligned_dim(p1=(60, 30), p2=(40, 50), distance=5, dimstyle="EZDXF", override=look,
                          dxfattribs={"layer": "COTES"})
dim.render()

# Texts: heights, rotation, a two-line text centred on its point.
msp.add_text("Séjour 24,5 m²", dxfattribs={"height": 3, "layer": "TEXTES", "insert": (8, 40)})
msp.add_text("Texte tourné", dxfattribs={"height": 2, "rotation": 30, "insert": (100, 30), "color": 2})
msp.add_text("h = 0", dxfattribs={"height": 0, "insert": (100, 50), "color": 6})
msp.add_mtext("Texte sur\\Pdeux lignes", dxfattribs={"char_height": 2.5, "attachment_point": 5,
                                                     "insert": (115, 80), "layer": "TEXTES"})
msp.add_point((115, 80), dxfattribs={"color": 1})

# Curves and the rest.
msp.add_ellipse((115, 10), major_axis=(12, 4), ratio=0.4, dxfattribs={"color": 30})
msp.add_spline([(95, 60), (105, 70), (115, 58), (125, 68), (135, 60)], dxfattribs={"color": 4})
msp.add_circle((130, 35), 6, dxfattribs={"color": 2, "lineweight": 35})
msp.add_arc((130, 35), 9, 300, 60, dxfattribs={"color": 1})
msp.add_solid([(100, 90), (110, 90), (100, 98), (110, 98)], dxfattribs={"color": 1})
msp.add_solid([(115, 90), (125, 90), (120, 98), (120, 98)], dxfattribs={"color": 3})
msp.add_leader([(130, 95), (138, 88), (145, 88)], dxfattribs={"color": 7, "dimstyle": "EZDXF"})
for i in range(5):
    msp.add_point((100 + 2 * i, 45), dxfattribs={"color": 1})
msp.add_polyline2d([(130, 50), (140, 50), (140, 56), (130, 56)], close=True, dxfattribs={"color": 210})

doc.saveas(out)
print(out)
