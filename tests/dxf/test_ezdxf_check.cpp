// Our entity layouts and geometry as read by an independent DXF implementation (Debian's
// python3-ezdxf), from a file holding only the entities.
#include "dxf/fixtures.h"
#include "dxf/entities.h"
#include "dxf/operations.h"
#include "dxf/reader.h"
#include "dxf/structure.h"
#include "dxf/writer.h"

#include <QTest>

#include "test_main.h"

#include <cstdio>
#include <memory>

namespace test_ezdxf_check {

using namespace dxf;
using fixtures::make_drawing;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Appends one DXF group as two lines, the group code and then its value, each ending in a newline;
// put(out, 8, "0") adds "8\n0\n".
void put(QByteArray& out, int code, const QByteArray& value) { out += QByteArray::number(code) + "\n" + value + "\n"; }

// Writes the entity's type under group 0 and its handle under group 5, then its stored tags in
// their stored order. It then recurses into its children and finally its seqend entity, so a
// compound entity is followed by its sub-entities and its closing marker, in the order a reader
// expects.
void put_entity(QByteArray& out, const Entity& e)
{
    put(out, 0, QByteArray(e.type().data(), static_cast<qsizetype>(e.type().size())));
    put(out, 5, QByteArray::fromStdString(handle_to_string(e.handle())));
    for (const Tag& t : e.tags()) {
        switch (t.kind()) {
        case Kind::Real: {
            // %.17g gives enough significant digits for a double to read back as the same value,
            // which the 1e-9 and 1e-6 comparisons in the tests rely on.
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.17g", t.real);
            put(out, t.code, buf);
            break;
        }
        // Widening to qlonglong picks one QByteArray::number overload whatever the integer type of
        // the tag.
        case Kind::Integer: put(out, t.code, QByteArray::number(static_cast<qlonglong>(t.integer))); break;
        // Every other kind is written from its byte pointer and length, so it does not depend on a
        // terminating zero.
        default: put(out, t.code, QByteArray(t.str, t.len)); break;
        }
    }
    for (const Entity* c : e.children()) put_entity(out, *c);
    if (e.seqend()) put_entity(out, *e.seqend());
}

// Runs the Python script on a file with these entities; returns its output lines.
QStringList ezdxf_run(const std::vector<const Entity*>& entities, const QString& script)
{
    // The file has a header holding only the version variable and an ENTITIES section, with no
    // tables, blocks or objects, so the reader sees the entity layouts alone.
    QByteArray dxf = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (const Entity* e : entities) put_entity(dxf, *e);
    dxf += "0\nENDSEC\n0\nEOF\n";
    // The temporary directory and the file in it are removed when this function returns, which is
    // after the script has read the file.
    QTemporaryDir dir;
    const QString path = dir.filePath("check.dxf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {"ERREUR ecriture"};
    f.write(dxf);
    f.close();
    QProcess p;
    // The preamble reads the file named by sys.argv[1], takes its modelspace and builds byh, a map
    // from handle to entity. The caller's script follows and can use doc, msp and byh.
    p.start("/usr/bin/python3", {"-c", "import ezdxf, sys\ndoc = ezdxf.readfile(sys.argv[1])\nmsp = doc.modelspace()\n"
                                       "byh = {e.dxf.handle: e for e in msp}\n" + script, path});
    p.waitForFinished(120000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // A failed script yields one line that starts with "ERREUR" and carries its stderr. The tests
    // then show the Python traceback rather than a bare count mismatch.
    if (p.exitCode() != 0) return {"ERREUR " + err};
    // SkipEmptyParts drops the empty piece after the final newline, so there is one entry per
    // printed line.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// True only if python3 can import ezdxf, finishes within 60 s, and exits normally with code 0.
bool ezdxf_available()
{
    QProcess p;
    p.start("/usr/bin/python3", {"-c", "import ezdxf"});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Passes the size along, so the view need not be null-terminated.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The handle in the same text form that put_entity writes under group 5, for comparison with the
// e.dxf.handle values the scripts print.
QString h(const Entity* e) { return QString::fromStdString(handle_to_string(e->handle())); }

}  // namespace

class TestEzdxfCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test in the class.
        if (!ezdxf_available()) QSKIP("python3-ezdxf absent : vérification indépendante sautée");
    }

    void fit_spline_passes_through_fit_points()
    {
        auto d = make_drawing();
        // 7 + 5 + 3 fit points, hence the 15 output lines expected below.
        const std::vector<std::vector<Vec3>> cases = {
            {{0, 0, 0}, {1, 3, 0}, {4, 4, 0}, {7, -2, 0}, {8, 0, 0}, {12, 5, 0}, {13, 5.1, 0}},
            {{0, 0, 0}, {100, 0.01, 0}, {100.5, 40, 0}, {0, 40, 0}, {-3, 2, 0}},
            {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}},
        };
        std::vector<const Entity*> es;
        // Only fit points are passed in. The script measures the curve that ezdxf builds from the
        // control points and knots the library wrote next to them.
        for (const auto& c : cases) es.push_back(add_spline(d->modelspace(), c));
        // Distance from every fit point to the curve ezdxf builds from control points and knots.
        const QStringList out = ezdxf_run(es, R"(
for e in msp.query('SPLINE'):
    bs = e.construction_tool()
    t0, t1 = bs.knots()[0], bs.knots()[-1]
    n = 4000
    for f in e.fit_points:
        best = min(range(n + 1), key=lambda i: (bs.point(t0 + (t1 - t0) * i / n) - f).magnitude)
        lo, hi = t0 + (t1 - t0) * max(0, best - 1) / n, t0 + (t1 - t0) * min(n, best + 1) / n
        for _ in range(100):
            a, b = lo + (hi - lo) / 3, hi - (hi - lo) / 3
            if (bs.point(a) - f).magnitude < (bs.point(b) - f).magnitude: hi = b
            else: lo = a
        print(e.dxf.handle, (bs.point((lo + hi) / 2) - f).magnitude)
)");
        // The script first scans 4001 evenly spaced parameters. It then runs 100 ternary-search
        // rounds inside the two sample steps around the best one, each round keeping two thirds of
        // the bracket.
        QCOMPARE(out.size(), 15);
        for (const QString& line : out) {
            const double dist = line.section(' ', 1, 1).toDouble();
            QVERIFY2(line.startsWith("ERREUR") == false && dist < 1e-6, qPrintable(line));
        }
    }

    void hatch_paths_as_ezdxf_reads_them()
    {
        auto d = make_drawing();
        HatchData hd;
        hd.pattern_name = "ANSI31";
        hd.pattern_scale = 1;
        HatchPath poly;
        poly.flags = 1;
        poly.is_polyline = true;
        // Only the first vertex has a fifth value, its bulge 0.5. In ezdxf's vertex tuple this is
        // index 2, as checked below.
        poly.vertices = {{0, 0, 0, 0, 0.5}, {10, 0}, {10, 10}, {0, 10}};
        HatchPath edges;
        HatchEdge line;
        line.start = {1, 1, 0};
        line.end = {2, 1, 0};
        HatchEdge cw;
        cw.type = HatchEdge::Arc;
        cw.center = {2, 2, 0};
        cw.radius = 1;
        // A clockwise arc from 20 to 100 degrees. The expected "arc 20.0 100.0 False" shows the
        // angles are read back as given, with the direction held only in ccw.
        cw.ccw = false;
        cw.start_angle = 20;
        cw.end_angle = 100;
        HatchEdge ell;
        ell.type = HatchEdge::Ellipse;
        ell.center = {3, 3, 0};
        ell.major_axis = {2, 0, 0};
        ell.ratio = 0.5;
        ell.end_angle = 180;
        HatchEdge spl;
        spl.type = HatchEdge::Spline;
        spl.spline.degree = 3;
        // 8 knots = 4 control points + degree 3 + 1, matching "spline 3 4 8".
        spl.spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
        spl.spline.control_points = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
        edges.edges = {line, cw, ell, spl};
        hd.paths = {poly, edges};
        // One line at 45 degrees through the origin, offset (-2.2, 2.2) to the next line, dashed
        // as 3 drawn then 1 gap; the negative length marks the gap.
        hd.pattern_lines = {{45, {0, 0, 0}, {-2.2, 2.2, 0}, {3, -1}}};
        hd.seed_points = {{5, 5, 0}};
        const Entity* e = add_hatch(d->modelspace(), hd);
        const QStringList out = ezdxf_run({e}, R"(
e = msp.query('HATCH')[0]
p0, p1 = e.paths
print('poly', type(p0).__name__, len(p0.vertices), round(p0.vertices[0][2], 9), bool(p0.is_closed))
print('edges', type(p1).__name__, ' '.join(type(x).__name__ for x in p1.edges))
a = p1.edges[1]
print('arc', round(a.start_angle, 9), round(a.end_angle, 9), a.ccw)
s = p1.edges[3]
print('spline', s.degree, len(s.control_points), len(s.knot_values))
l = e.pattern.lines[0]
print('pattern', e.dxf.pattern_name, len(e.pattern.lines), l.angle, list(l.dash_length_items))
print('seeds', len(e.seeds))
)");
        QCOMPARE(out.value(0), QString("poly PolylinePath 4 0.5 True"));
        QCOMPARE(out.value(1), QString("edges EdgePath LineEdge ArcEdge EllipseEdge SplineEdge"));
        QCOMPARE(out.value(2), QString("arc 20.0 100.0 False"));
        QCOMPARE(out.value(3), QString("spline 3 4 8"));
        QCOMPARE(out.value(4), QString("pattern ANSI31 1 45.0 [3.0, -1.0]"));
        QCOMPARE(out.value(5), QString("seeds 1"));
    }

    void transformed_curves_as_ezdxf_reads_them()
    {
        auto d = make_drawing();
        Layout& msp = d->modelspace();
        // The scaling mirrors x and stretches y by 3, combined with a rotation. Unequal scaling
        // turns circles and arcs into ellipses, which is why the arc comes back as ELLIPSE.
        const Matrix44 m = Matrix44::rotation_z(0.4) * Matrix44::scaling(-1, 3, 1);
        Entity* arc = add_arc(msp, {1, 1, 0}, 2, 20, 110);
        Entity* circle = add_circle(msp, {0, 0, 0}, 1);
        Entity* ellipse = add_ellipse(msp, {1, 1, 0}, {3, 1, 0}, 0.4, 0.5, 4.0);
        // End points of the arc of centre (1, 1) and radius 2 at the given degrees, taken before
        // the transform so their images can be compared with what ezdxf reads.
        auto ends = [](double deg0, double deg1) {
            return std::pair{Vec3{1 + 2 * std::cos(deg0 * kPi / 180), 1 + 2 * std::sin(deg0 * kPi / 180), 0},
                             Vec3{1 + 2 * std::cos(deg1 * kPi / 180), 1 + 2 * std::sin(deg1 * kPi / 180), 0}};
        };
        const auto [a0, a1] = ends(20, 110);
        transform(*arc, m);
        transform(*circle, m);
        transform(*ellipse, m);
        const QStringList out = ezdxf_run({arc, circle, ellipse}, R"(
for e in msp:
    s, t = e.start_point, e.end_point
    print(e.dxf.handle, e.dxftype(), s.x, s.y, t.x, t.y, e.dxf.ratio)
)");
        QCOMPARE(out.size(), 3);
        // The mirror reverses the arc: the image of its end point is where the ellipse starts.
        const Vec3 s = m.apply(a1), t = m.apply(a0);
        const QStringList f = out[0].split(' ');
        QCOMPARE(f[0], h(arc));
        QCOMPARE(f[1], QString("ELLIPSE"));
        QVERIFY2(std::abs(f[2].toDouble() - s.x) < 1e-9 && std::abs(f[3].toDouble() - s.y) < 1e-9, qPrintable(out[0]));
        QVERIFY2(std::abs(f[4].toDouble() - t.x) < 1e-9 && std::abs(f[5].toDouble() - t.y) < 1e-9, qPrintable(out[0]));
        // The unit circle scaled by 1 and 3 becomes an ellipse with axes 3 and 1. The rotation
        // keeps lengths, so the ratio is 1/3.
        QVERIFY(std::abs(out[1].split(' ')[6].toDouble() - 1.0 / 3) < 1e-9);
        // The elliptic arc: its old start (parameter 0.5) and end (4.0) points, mirrored.
        const Vec3 c{1, 1, 0}, u{3, 1, 0}, v = Vec3{-1, 3, 0} * 0.4;
        // Because of the mirror, the start of the new arc is the image of the old end at 4.0, and
        // its end is the image of the old start at 0.5.
        const Vec3 es = m.apply(c + u * std::cos(4.0) + v * std::sin(4.0));
        const Vec3 ee = m.apply(c + u * std::cos(0.5) + v * std::sin(0.5));
        const QStringList g = out[2].split(' ');
        QVERIFY2(std::abs(g[2].toDouble() - es.x) < 1e-9 && std::abs(g[3].toDouble() - es.y) < 1e-9, qPrintable(out[2]));
        QVERIFY2(std::abs(g[4].toDouble() - ee.x) < 1e-9 && std::abs(g[5].toDouble() - ee.y) < 1e-9, qPrintable(out[2]));
    }

    void entity_layouts_pass_the_ezdxf_audit()
    {
        auto d = make_drawing();
        Layout& msp = d->modelspace();
        // Ten entities; the MTEXT text is 600 characters long, and the check below shows that all
        // of it is read back.
        std::vector<const Entity*> es = {
            add_line(msp, {0, 0, 0}, {1, 1, 0}), add_circle(msp, {0, 0, 0}, 2), add_arc(msp, {0, 0, 0}, 2, 0, 90),
            add_point(msp, {1, 1, 0}), add_text(msp, "Cuisine", {0, 0, 0}), add_mtext(msp, std::string(600, 'z'), {0, 0, 0}),
            add_ellipse(msp, {0, 0, 0}, {2, 0, 0}, 0.5), add_solid(msp, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}),
            add_lwpolyline(msp, {{0, 0, 0, 1, 0.3}, {2, 0}, {2, 2}}, true),
            add_spline(msp, {{0, 0, 0}, {1, 2, 0}, {3, 3, 0}, {4, 0, 0}})};
        const QStringList out = ezdxf_run(es, R"(
auditor = doc.audit()
print('errors', len(auditor.errors))
for e in msp:
    print(e.dxftype(), e.dxf.handle)
t = msp.query('TEXT')[0]
print('text', t.dxf.text, t.dxf.height)
m = msp.query('MTEXT')[0]
print('mtext', len(m.text))
lw = msp.query('LWPOLYLINE')[0]
print('lw', len(lw), lw.closed, list(lw)[0])
)");
        QCOMPARE(out.value(0), QString("errors 0"));
        // One errors line, one type and handle line per entity, then the text, mtext and lw lines.
        QCOMPARE(out.size(), 1 + 10 + 3);
        // add_text is called without a height here, and the file carries 2.5.
        QCOMPARE(out.value(11), QString("text Cuisine 2.5"));
        QCOMPARE(out.value(12), QString("mtext 600"));
        // Vertex tuples read as x, y, start width, end width, bulge, so the first vertex keeps its
        // widths 0 and 1 and its bulge 0.3.
        QCOMPARE(out.value(13), QString("lw 3 True (0.0, 0.0, 0.0, 1.0, 0.3)"));
    }
    // A whole drawing written by the library, with every entity type we create, a block with a
    // nested reference and transformed entities: ezdxf's audit finds nothing to fix.
    void written_drawing_passes_the_ezdxf_audit()
    {
        // The same drawing is written in both versions, since the file layout differs between
        // them.
        for (std::string_view version : {R2000, R2018}) {
            auto d = new_drawing(version);
            Layout& msp = d->modelspace();
            Layout& inner = new_block(*d, "Interieur");
            add_circle(inner, {0, 0, 0}, 1);
            Layout& outer = new_block(*d, "Exterieur", {1, 1, 0});
            add_line(outer, {0, 0, 0}, {2, 2, 0});
            add_blockref(outer, "Interieur", {1, 0, 0}, 2, 2, 30);
            add_line(msp, {0, 0, 0}, {1, 1, 0});
            add_arc(msp, {0, 0, 0}, 2, 10, 80);
            add_text(msp, "Entrée", {0, 0, 0}, 2.5, 15);
            add_mtext(msp, "{\\fArial|b1;Titre}\\PSuite", {0, 5, 0});
            add_lwpolyline(msp, {{0, 0, 0, 0, 0.5}, {3, 0}, {3, 3}}, true);
            add_spline(msp, {{0, 0, 0}, {2, 3, 0}, {5, 1, 0}, {7, 4, 0}});
            add_point(msp, {4, 4, 0});
            add_solid(msp, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
            transform(*add_circle(msp, {3, 3, 0}, 1), Matrix44::scaling(2, 1, 1));
            transform(*add_blockref(msp, "Exterieur", {10, 10, 0}, 1, 1, 0), Matrix44::scaling(-1, 1, 1));
            HatchData h;
            h.pattern_name = "SOLID";
            h.solid = true;
            HatchPath p;
            p.is_polyline = true;
            p.vertices = {{0, 0}, {4, 0}, {4, 4}};
            h.paths = {p};
            add_hatch(msp, h);
            // The library's own audit must be empty before the file is saved, so any finding of
            // ezdxf is about how it was written.
            QVERIFY(audit(*d).empty());
            QTemporaryDir dir;
            const std::string path = dir.filePath("complet.dxf").toStdString();
            save(*d, path);
            QProcess py;
            py.start("/usr/bin/python3", {"-c", R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print(len(a.errors), len(a.fixes), len(doc.modelspace()))
for f in a.fixes: print(f.message)
)", QString::fromStdString(path)});
            py.waitForFinished(120000);
            // stderr is appended, so a Python traceback shows up in the failure message.
            const QString out = QString::fromUtf8(py.readAllStandardOutput()) + QString::fromUtf8(py.readAllStandardError());
            // Zero errors, zero fixes, and 11 modelspace entities: line, arc, text, mtext,
            // lwpolyline, spline, point, solid, scaled circle, mirrored reference and hatch. The
            // block contents are not counted.
            QVERIFY2(out.startsWith("0 0 11"), qPrintable(out));
        }
    }
    // Files written by ezdxf, read by our reader: the accessors find what ezdxf put there.
    void accessors_on_files_written_by_ezdxf()
    {
        for (const char* version : {"R2000", "R2018"}) {
            QTemporaryDir dir;
            const QString path = dir.filePath("ezdxf.dxf");
            QProcess py;
            // sys.argv[1] is the output path and sys.argv[2] the version name that ezdxf.new is
            // given.
            py.start("/usr/bin/python3", {"-c", R"(
import ezdxf, sys
doc = ezdxf.new(sys.argv[2])
msp = doc.modelspace()
h = msp.add_hatch(color=1)
h.paths.add_polyline_path([(0, 0, 0.5), (10, 0, 0), (10, 10, 0)], is_closed=True)
p = h.paths.add_edge_path()
p.add_line((0, 0), (5, 0))
p.add_arc((5, 5), 5, 270, 360, ccw=False)
p.add_ellipse((3, 3), (2, 0), 0.5, 0, 180)
p.add_spline(control_points=[(10, 5), (8, 8), (4, 9), (0, 0)], knot_values=[0, 0, 0, 0, 1, 1, 1, 1], degree=3)
h.set_pattern_fill('ANSI31', scale=2.0, angle=30)
m = msp.add_mtext('{\\fArial|b1;Gras}\\Psuite ' + 'x' * 300)
msp.add_lwpolyline([(0, 0, 0.1, 0.2, 0.5), (3, 0, 0, 0, 0)], format='xyseb')
pl = msp.add_polyline2d([(0, 0), (4, 0), (4, 4)], close=True)
pl.vertices[1].dxf.bulge = -0.25
msp.add_spline([(0, 0), (2, 3), (5, 1), (7, 4)])
msp.add_leader([(0, 0), (2, 2), (4, 2)])
d = msp.add_linear_dim(base=(0, 3), p1=(0, 0), p2=(5, 0), angle=0)
d.render()
doc.saveas(sys.argv[1])
)", path, version});
            py.waitForFinished(120000);
            // A failed script stops the test here, with its stderr as the message.
            QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
            const auto d = read_file(path.toStdString());
            Layout& msp = d->modelspace();
            // Returns the first modelspace entity of the given type, or nullptr if there is none.
            auto first = [&](std::string_view type) -> const Entity* {
                for (const Entity* e : msp.entities())
                    if (e->type() == type) return e;
                return nullptr;
            };
            const Entity* hatch = first("HATCH");
            QVERIFY(hatch);
            const HatchData h = hatch_data(*hatch);
            QCOMPARE(h.paths.size(), std::size_t(2));
            QCOMPARE(h.paths[0].vertices.size(), std::size_t(3));
            // The third value of (0, 0, 0.5) is the polyline-path bulge.
            QCOMPARE(h.paths[0].vertices[0].bulge, 0.5);
            const auto& ed = h.paths[1].edges;
            QCOMPARE(ed.size(), std::size_t(4));
            QCOMPARE(ed[1].type, HatchEdge::Arc);
            QVERIFY(!ed[1].ccw);
            QCOMPARE(ed[1].start_angle, 270.0);
            QCOMPARE(ed[1].end_angle, 360.0);
            QCOMPARE(ed[2].ratio, 0.5);
            QCOMPARE(ed[3].spline.control_points.size(), std::size_t(4));
            QCOMPARE(ed[3].spline.knots.size(), std::size_t(8));
            QCOMPARE(qs(h.pattern_name), QString("ANSI31"));
            QCOMPARE(h.pattern_scale, 2.0);
            QCOMPARE(h.pattern_angle, 30.0);
            QVERIFY(!h.pattern_lines.empty());
            // The font group's braces and code are stripped, and \P becomes a newline.
            QCOMPARE(mtext_plain_text(*first("MTEXT")), "Gras\nsuite " + std::string(300, 'x'));
            const auto lw = lwpolyline_vertices(*first("LWPOLYLINE"));
            QCOMPARE(lw.size(), std::size_t(2));
            QCOMPARE(lw[0].end_width, 0.2);
            QCOMPARE(lw[0].bulge, 0.5);
            const Entity* pl = first("POLYLINE");
            QVERIFY(is_closed(*pl));
            const auto pv = polyline_vertices(*pl);
            QCOMPARE(pv.size(), std::size_t(3));
            QCOMPARE(pv[1].bulge, -0.25);
            const SplineData s = spline_data(*first("SPLINE"));
            // ezdxf's add_spline with plain points stores them as fit points, four of them.
            QCOMPARE(s.fit_points.size(), std::size_t(4));
            QCOMPARE(leader_vertices(*first("LEADER")).size(), std::size_t(3));
            QCOMPARE(dimension_type(*first("DIMENSION")), 0);
            QVERIFY(bounding_box(*first("DIMENSION")));
            // Warnings are allowed; only issues flagged as errors fail.
            for (const AuditIssue& i : audit(*d)) QVERIFY2(!i.error, i.text.c_str());
        }
    }
};

KORVEL_TEST_GUILESS_MAIN(TestEzdxfCheck)

}  // namespace test_ezdxf_check

#include "test_ezdxf_check.moc"
