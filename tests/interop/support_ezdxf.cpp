/*
 * Provides the helpers the interop tests use to drive an external Python ezdxf as an independent
 * reader of DXF files this library writes, plus two sample drawings to feed it. Every call to
 * Python goes through run(), which starts /usr/bin/python3, waits for it, and returns stdout or
 * fills the caller's error string. ezdxf_probe and ezdxf_script run the scripts under
 * tests/interop, while ezdxf_run runs an inline snippet. build_sample assembles entities directly
 * from tags and records the handles in a Sample so results can be matched by handle;
 * build_api_sample uses the creation functions instead. api_sample_types must stay in the same
 * order as the model-space additions in build_api_sample.
 */
#include "support_ezdxf.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QJsonDocument>
#include <QProcess>

namespace interop {

using namespace dxf;

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Returns an empty string on any failure, so callers that pass a null error cannot tell failure
// apart from a script that printed nothing.
QString run(const QStringList& args, QString* error)
{
    QProcess p;
    p.start(kPython, args);
    if (!p.waitForStarted()) {
        if (error) *error = QStringLiteral("python3 introuvable");
        return {};
    }
    // Closes stdin so a script that reads it sees end of input instead of blocking.
    p.closeWriteChannel();
    // A timeout of -1 waits with no time limit.
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Keeps only the last 2000 characters of stderr, which is where a Python traceback ends.
        if (error) *error = QString::fromUtf8(p.readAllStandardError()).right(2000);
        return {};
    }
    return out;
}

// The short helpers build tags in place: S interns the string through the drawing, and H writes a
// handle in its string form, which is how references are stored.
Tag S(Drawing& d, int c, std::string_view s) { return Tag::make_str(c, d.intern(s)); }
Tag R(int c, double v) { return Tag::make_real(c, v); }
Tag I(int c, std::int64_t v) { return Tag::make_int(c, v); }
Tag H(Drawing& d, int c, Handle h) { return Tag::make_str(c, d.intern(handle_to_string(h))); }

Entity* add(Layout& l, std::string_view type, std::vector<Tag> tags)
{
    // Replaces the new entity's tags wholesale before attaching it, so the tag order given by the
    // caller is the order written.
    Entity* e = l.drawing().new_entity(type);
    e->tags() = std::move(tags);
    l.attach(e);
    return e;
}

// The dictionary entry `name` of `dict`.
Entity* entry(Drawing& d, Entity* dict, std::string_view name)
{
    const auto& t = dict->tags();
    // Reads the dictionary as pairs of a code-3 name tag followed by its handle tag; stopping at
    // size-1 keeps t[i+1] in range. The first match wins, and nullptr is returned when the name is
    // absent.
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].code == 3 && t[i].text() == name) return d.get(handle_from_string(t[i + 1].text()));
    return nullptr;
}

void add_entry(Drawing& d, Entity* dict, std::string_view name, Handle h)
{
    // Appends a pair in the same name-then-handle order that entry() reads back.
    dict->tags().push_back(S(d, 3, name));
    dict->tags().push_back(H(d, 350, h));
}

}  // namespace

QString ezdxf_missing()
{
    QString error;
    run({QStringLiteral("-c"), QStringLiteral("import ezdxf")}, &error);
    // run() leaves the error empty only on a zero exit, so an empty result means the import
    // succeeded.
    return error.isEmpty() ? QString() : QStringLiteral("ezdxf indisponible pour /usr/bin/python3 : ") + error;
}

QJsonArray ezdxf_probe(const QStringList& files, QString* error)
{
    const QString script = QStringLiteral(KORVEL_SOURCE_DIR "/tests/interop/ezdxf_probe.py");
    const QString out = run(QStringList{script} + files, error);
    // An empty stdout is treated as failure and gives an empty array, whether or not error was
    // set.
    if (out.isEmpty()) return {};
    QJsonParseError pe;
    const auto doc = QJsonDocument::fromJson(out.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError) {
        if (error) *error = pe.errorString();
        return {};
    }
    return doc.array();
}

QString ezdxf_script(const QString& name, const QStringList& args, QString* error)
{
    QString e;
    const QString out = run(QStringList{QStringLiteral(KORVEL_SOURCE_DIR "/tests/interop/") + name} + args, &e);
    if (error) *error = e;
    // Success with no output becomes "ok", so a non-empty result is the only sign of success; on
    // failure the result is empty and the reason is in error.
    return e.isEmpty() ? (out.isEmpty() ? QStringLiteral("ok") : out) : QString();
}

QString ezdxf_run(const QString& code, const QStringList& args, QString* error)
{
    // With -c, the arguments after the snippet become sys.argv[1:].
    return run(QStringList{QStringLiteral("-c"), QStringLiteral("import sys, ezdxf\n") + code} + args, error);
}

QJsonArray layout_entities(const QJsonObject& probe, const QString& layout)
{
    // A missing "layouts" key or a missing layout name falls through Qt's defaults to an empty
    // array.
    return probe.value(QStringLiteral("layouts")).toObject().value(layout).toArray();
}

QJsonObject find_handle(const QJsonArray& list, Handle h)
{
    // Compares handles as the same strings the writer uses; returns the first match, or an empty
    // object when none matches.
    const QString key = QString::fromStdString(handle_to_string(h));
    for (const auto& v : list)
        if (v.toObject().value(QStringLiteral("handle")).toString() == key) return v.toObject();
    return {};
}

Sample build_sample(Drawing& d)
{
    Sample s;
    Entity* murs = d.layers()->add("Murs");
    murs->set_int(62, 1);
    // Registers the application name that the line's extended data is filed under below.
    d.table("APPID")->add("KORVEL");

    Layout& porte = new_block(d, "Porte", {0, 0, 0});
    add(porte, "LINE", {S(d, 100, "AcDbEntity"), S(d, 8, "0"), S(d, 100, "AcDbLine"), R(10, 0), R(20, 0), R(30, 0),
                        R(11, 0.9), R(21, 0), R(31, 0)});
    add(porte, "ARC", {S(d, 100, "AcDbEntity"), S(d, 8, "0"), S(d, 100, "AcDbCircle"), R(10, 0), R(20, 0), R(30, 0),
                       R(40, 0.9), S(d, 100, "AcDbArc"), R(50, 0), R(51, 90)});
    Layout& dim_block = new_block(d, "*D1");
    dim_block.block->set_int(70, 1, "AcDbBlockBegin");
    add(dim_block, "LINE", {S(d, 100, "AcDbEntity"), S(d, 8, "0"), S(d, 100, "AcDbLine"), R(10, 0), R(20, 5), R(30, 0),
                            R(11, 5), R(21, 5), R(31, 0)});

    Layout& msp = d.modelspace();
    // Relies on the drawing's root dictionary already holding ACAD_GROUP, as one made by
    // new_drawing does; a null here would crash at groups->handle().
    Entity* groups = entry(d, d.rootdict(), "ACAD_GROUP");
    Entity* group = d.new_entity("GROUP");
    group->set_owner(groups->handle());
    d.objects().push_back(group);
    // The group is created before its members so the reactor blocks below can point back to it.
    add_entry(d, groups, "Ensemble", group->handle());
    s.group = group->handle();

    // Puts a reactor block that points to the group ahead of the given tags; the line and circle
    // built with it are the two entities the group lists.
    auto reactor = [&](std::vector<Tag> tags) {
        std::vector<Tag> t{S(d, 102, "{ACAD_REACTORS"), H(d, 330, group->handle()), S(d, 102, "}")};
        t.insert(t.end(), tags.begin(), tags.end());
        return t;
    };
    Entity* line = add(msp, "LINE",
                       reactor({S(d, 100, "AcDbEntity"), S(d, 8, "Murs"), S(d, 100, "AcDbLine"), R(10, 0.1), R(20, 0.2),
                                R(30, 0), R(11, 1e6 / 3), R(21, -7.25), R(31, 0), S(d, 1001, "KORVEL"),
                                S(d, 1000, "Mur porteur"), R(1040, 2.5), I(1070, 3), R(1010, 1), R(1020, 2), R(1030, 3)}));
    Entity* circle = add(msp, "CIRCLE", reactor({S(d, 100, "AcDbEntity"), S(d, 8, "0"), I(62, 5), S(d, 100, "AcDbCircle"),
                                                 R(10, 10), R(20, 10), R(30, 0), R(40, 2.5)}));
    s.line = line->handle();
    s.circle = circle->handle();
    // The group's tags are set only now because they need the handles of the line and circle
    // created above.
    group->tags() = {S(d, 100, "AcDbGroup"), S(d, 300, "Murs et poteau"), I(70, 0), I(71, 1),
                     H(d, 340, line->handle()), H(d, 340, circle->handle())};

    add(msp, "LWPOLYLINE", {S(d, 100, "AcDbEntity"), S(d, 8, "Murs"), S(d, 100, "AcDbPolyline"), I(90, 3), I(70, 1),
                            R(10, 0), R(20, 0), R(10, 4), R(20, 0), R(42, 0.5), R(10, 4), R(20, 3)});
    add(msp, "TEXT", {S(d, 100, "AcDbEntity"), S(d, 8, "0"), S(d, 100, "AcDbText"), R(10, 1), R(20, 2), R(30, 0),
                      R(40, 2.5), S(d, 1, "Entrée n°1"), S(d, 100, "AcDbText")});
    add(msp, "MTEXT", {S(d, 100, "AcDbEntity"), S(d, 8, "0"), S(d, 100, "AcDbMText"), R(10, 5), R(20, 6), R(30, 0),
                       R(40, 2.5), R(41, 0), I(71, 1), I(72, 5), S(d, 1, "Ligne 1\\PLigne 2"), S(d, 7, "Standard")});
    add(msp, "HATCH", {S(d, 100, "AcDbEntity"), S(d, 8, "0"), S(d, 100, "AcDbHatch"), R(10, 0), R(20, 0), R(30, 0),
                       R(210, 0), R(220, 0), R(230, 1), S(d, 2, "SOLID"), I(70, 1), I(71, 0), I(91, 1), I(92, 3),
                       I(72, 0), I(73, 1), I(93, 4), R(10, 0), R(20, 0), R(10, 2), R(20, 0), R(10, 2), R(20, 2), R(10, 0),
                       R(20, 2), I(97, 0), I(75, 1), I(76, 1), I(98, 1), R(10, 1), R(20, 1)});
    add(msp, "DIMENSION", {S(d, 100, "AcDbEntity"), S(d, 8, "0"), S(d, 100, "AcDbDimension"), S(d, 2, "*D1"),
                           R(10, 5), R(20, 5), R(30, 0), R(11, 2.5), R(21, 6), R(31, 0), I(70, 32), I(71, 5),
                           S(d, 3, "Standard"), S(d, 100, "AcDbAlignedDimension"), R(13, 0), R(23, 0), R(33, 0),
                           R(14, 5), R(24, 0), R(34, 0), R(50, 0), S(d, 100, "AcDbRotatedDimension")});
    add(msp, "INSERT", {S(d, 100, "AcDbEntity"), S(d, 8, "Murs"), S(d, 100, "AcDbBlockReference"), S(d, 2, "Porte"),
                        R(10, 10), R(20, 20), R(30, 0), R(41, 2), R(42, 2), R(43, 1), R(50, 30)});
    Entity* poly = add(msp, "POLYLINE", {S(d, 100, "AcDbEntity"), S(d, 8, "0"), S(d, 100, "AcDb2dPolyline"), I(66, 1),
                                         R(10, 0), R(20, 0), R(30, 0), I(70, 0)});
    // Makes two vertices at (1,2) and (2,4). They are added as children of the POLYLINE and closed
    // by its SEQEND rather than attached to the layout.
    for (double x : {1.0, 2.0}) {
        Entity* v = d.new_entity("VERTEX");
        v->set_owner(poly->handle());
        v->tags() = {S(d, 100, "AcDbEntity"), S(d, 8, "0"), S(d, 100, "AcDbVertex"), S(d, 100, "AcDb2dVertex"),
                     R(10, x), R(20, x * 2), R(30, 0), I(70, 0)};
        poly->children().push_back(v);
    }
    Entity* seqend = d.new_entity("SEQEND");
    seqend->set_owner(poly->handle());
    seqend->tags() = {S(d, 100, "AcDbEntity"), S(d, 8, "0")};
    poly->set_seqend(seqend);

    Entity* root = d.rootdict();
    Entity* xrec = d.new_entity("XRECORD");
    xrec->set_owner(root->handle());
    xrec->tags() = {S(d, 100, "AcDbXrecord"), I(280, 1), S(d, 1, "valeur"), R(40, 3.5), I(90, 42)};
    d.objects().push_back(xrec);
    // Files the XRECORD in the root dictionary, using the same name-then-handle pairing as the
    // group.
    add_entry(d, root, "KORVEL_DONNEES", xrec->handle());
    s.xrecord = xrec->handle();
    return s;
}

void build_api_sample(Drawing& d)
{
    Layout& block = new_block(d, "Poteau", {0, 0, 0});
    add_circle(block, {0, 0, 0}, 0.2);
    Layout& msp = d.modelspace();
    add_line(msp, {0, 0, 0}, {10, 0, 0});
    add_circle(msp, {5, 5, 0}, 2);
    add_arc(msp, {0, 0, 0}, 3, 10, 80);
    add_point(msp, {1, 1, 0});
    add_text(msp, "Séjour", {1, 2, 0}, 2.5, 15);
    add_mtext(msp, "Deux\\Plignes", {5, 6, 0});
    add_ellipse(msp, {0, 0, 0}, {4, 0, 0}, 0.5);
    add_solid(msp, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    add_blockref(msp, "Poteau", {10, 20, 0}, 2, 2, 30);
    add_lwpolyline(msp, {{0, 0}, {4, 0, 0, 0, 0.5}, {4, 3}}, true);
    add_spline(msp, {{0, 0, 0}, {2, 3, 0}, {5, 1, 0}, {8, 4, 0}});
    HatchData h;
    h.solid = true;
    h.pattern_name = "SOLID";
    HatchPath path;
    path.flags = 3;
    path.is_polyline = true;
    path.vertices = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    h.paths.push_back(path);
    add_hatch(msp, h);
}

QStringList api_sample_types()
{
    // One type per model-space addition in build_api_sample, in call order; the circle of the
    // Poteau block is not listed because it lives in the block.
    return {"LINE", "CIRCLE", "ARC", "POINT", "TEXT", "MTEXT", "ELLIPSE", "SOLID", "INSERT", "LWPOLYLINE", "SPLINE", "HATCH"};
}

}  // namespace interop
