"""Reads DXF files with ezdxf and prints, as one JSON list, what ezdxf sees in each:
audit results (strict reading and recovery), tables, layouts with their entities, objects."""
import json
import sys

import ezdxf
from ezdxf import recover


def plain(v):
    if isinstance(v, (str, int, float, bool)) or v is None:
        return v
    if isinstance(v, (list, tuple)) or type(v).__name__ in ("Vec3", "Vec2"):
        return [plain(x) for x in v]
    return str(v)


def entity(e):
    out = {"type": e.dxftype(), "handle": e.dxf.get("handle"), "owner": e.dxf.get("owner"),
           "attribs": {k: plain(v) for k, v in e.dxfattribs().items()}}
    xd = {}
    if e.xdata is not None:
        for appid in e.xdata.data:
            xd[appid] = [[t.code, plain(t.value)] for t in e.get_xdata(appid)]
    out["xdata"] = xd
    t = out["type"]
    if t == "LWPOLYLINE":
        out["points"] = [list(p) for p in e.get_points("xyb")]
    elif t == "POLYLINE":
        out["points"] = [list(v.dxf.location) for v in e.vertices]
    elif t == "MTEXT":
        out["text"] = e.text
    elif t == "HATCH":
        out["paths"] = len(e.paths)
    elif t == "INSERT":
        out["attribs_count"] = len(e.attribs)
    elif t == "XRECORD":
        out["tags"] = [[c, plain(v)] for c, v in e.tags]
    elif t == "GROUP":
        out["members"] = [m.dxf.handle for m in e]
    return out


def probe(path):
    res = {"path": path}
    try:
        doc = ezdxf.readfile(path)
    except Exception as ex:  # the strict reader refused the file
        res["read_error"] = repr(ex)
        return res
    auditor = doc.audit()
    res["version"] = doc.dxfversion
    res["audit_errors"] = [str(x.message) for x in auditor.errors]
    res["audit_fixes"] = [str(x.message) for x in auditor.fixes]
    _, rec = recover.readfile(path)
    res["recover_errors"] = [str(x.message) for x in rec.errors]
    res["layers"] = {l.dxf.name: {"color": l.dxf.color, "linetype": l.dxf.linetype} for l in doc.layers}
    res["appids"] = [a.dxf.name for a in doc.appids]
    res["layouts"] = {l.name: [entity(e) for e in l] for l in doc.layouts}
    res["blocks"] = {b.name: [entity(e) for e in b] for b in doc.blocks
                     if not b.name.lower().startswith(("*model_space", "*paper_space"))}
    res["objects"] = [entity(o) for o in doc.objects]
    res["groups"] = {name: [m.dxf.handle for m in g] for name, g in doc.groups}
    res["rootdict"] = sorted(doc.rootdict.keys())
    return res


if __name__ == "__main__":
    print(json.dumps([probe(p) for p in sys.argv[1:]]))
