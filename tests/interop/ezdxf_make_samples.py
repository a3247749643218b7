"""Writes sample drawings with ezdxf into the directory given as argument:
r12.dxf (R12 content), and ezdxf_<version>.dxf for R2000..R2018 with entities and objects the
library keeps without interpreting, plus an entity and an object of kinds no program knows."""
import os
import re
import sys

import ezdxf

out = sys.argv[1]


def common(doc):
    doc.layers.add("Murs", color=1, linetype="DASHED")
    doc.appids.add("KORVEL")
    blk = doc.blocks.new("Porte", base_point=(0, 0))
    blk.add_line((0, 0), (0.9, 0))
    blk.add_arc((0, 0), 0.9, 0, 90)
    blk.add_attdef("REPERE", (0, -1), dxfattribs={"height": 0.25})
    msp = doc.modelspace()
    line = msp.add_line((0.1, 0.2), (1e6 / 3, -7.25), dxfattribs={"layer": "Murs"})
    line.set_xdata("KORVEL", [(1000, "Mur porteur"), (1040, 2.5), (1070, 3)])
    msp.add_circle((10, 10), 2.5, dxfattribs={"color": 5})
    msp.add_arc((0, 0), 3, 10, 80)
    msp.add_point((1, 1))
    msp.add_text("Entrée", dxfattribs={"height": 2.5}).set_placement((1, 2), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)])
    msp.add_polyline2d([(0, 0), (3, 0), (3, 2)], close=True)
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    mesh = msp.add_polymesh(size=(3, 3))
    for m in range(3):
        for n in range(3):
            mesh.set_mesh_vertex((m, n), (m, n, m * n))
    pface = msp.add_polyface()
    pface.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    ref = msp.add_blockref("Porte", (10, 20), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 30})
    ref.add_auto_attribs({"REPERE": "P1"})
    dim = msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(5, 0))
    dim.render()
    doc.layout().add_line((0, 0), (10, 10))
    return msp


doc = ezdxf.new("R12", setup=True)
common(doc)
doc.saveas(os.path.join(out, "r12.dxf"))

for version in ("AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"):
    doc = ezdxf.new(version, setup=True)
    msp = common(doc)
    msp.add_lwpolyline([(0, 0), (4, 0, 0, 0, 0.5), (4, 3)], format="xyseb", close=True)
    msp.add_ellipse((0, 0), major_axis=(4, 0), ratio=0.5)
    msp.add_spline_control_frame([(0, 0), (2, 3), (5, 1), (8, 4)])
    msp.add_mtext("Ligne 1\\PLigne 2", dxfattribs={"char_height": 2.5})
    hatch = msp.add_hatch(color=3)
    hatch.set_pattern_fill("ANSI31", scale=0.5)
    hatch.paths.add_polyline_path([(0, 0), (5, 0), (5, 5), (0, 5)])
    msp.add_leader([(0, 0), (2, 2), (4, 2)])
    msp.add_xline((0, 0), (1, 1))
    msp.add_ray((0, 0), (1, 0))
    mesh = msp.add_mesh()
    with mesh.edit_data() as data:
        data.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        data.faces = [(0, 1, 2, 3)]
    msp.add_wipeout([(0, 0), (2, 0), (2, 2)])
    imagedef = doc.add_image_def("plan.png", size_in_pixel=(640, 480))
    msp.add_image(imagedef, insert=(0, 0), size_in_units=(6.4, 4.8))
    msp.add_mline([(0, 0), (10, 0), (10, 5)])
    msp.add_circle((0, 0), 1).new_extension_dict()
    xrec = doc.objects.add_xrecord(doc.rootdict.dxf.handle)
    xrec.reset([(1, "valeur"), (40, 3.5)])
    doc.rootdict["KORVEL_DONNEES"] = xrec
    doc.objects.set_raster_variables(frame=0, quality=1, units="m")
    group = doc.groups.new("Ensemble")
    group.extend(list(msp.query("CIRCLE")))
    doc.objects.add_dictionary_var(doc.rootdict.dxf.handle, "valeur").dxf.value = "42"
    path = os.path.join(out, "ezdxf_%s.dxf" % version)
    doc.saveas(path)

    # An entity and an object of kinds nobody knows, in the layout and object tree.
    msp_record = doc.modelspace().layout_key
    root = doc.rootdict.dxf.handle
    text = open(path, encoding="utf8" if version >= "AC1021" else "cp1252").read()
    unknown_entity = ("  0\nKORVEL_INCONNU\n  5\nFFFF0\n330\n%s\n100\nAcDbEntity\n  8\nMurs\n100\nAcDbKorvel\n"
                      "  1\ndonnée\n 10\n1.5\n 20\n2.5\n 30\n0.0\n" % msp_record)
    unknown_object = "  0\nKORVEL_OBJET\n  5\nFFFF1\n330\n%s\n100\nAcDbKorvelObjet\n 90\n7\n" % root
    head, sep, tail = text.partition("  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS\n")
    assert sep
    text = head + unknown_entity + sep + tail
    i = text.rindex("  0\nENDSEC\n")
    text = text[:i] + unknown_object + text[i:]
    text = re.sub(r"(  9\n\$HANDSEED\n  5\n)[0-9A-Fa-f]+\n", r"\g<1>FFFF2\n", text, count=1)
    with open(path, "w", encoding="utf8" if version >= "AC1021" else "cp1252", newline="\n") as f:
        f.write(text)
