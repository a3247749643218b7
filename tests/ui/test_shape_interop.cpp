// A drawing made with the circle, rectangle, arc, ellipse, curve and point tools, saved in R12,
// R2000 and R2018, read back by ezdxf: no audit error and the same geometry.
#include "core/support_env.h"
#include "support_tools.h"

#include "core/document.h"
#include "ui/main_window.h"
#include "interop/support_ezdxf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <algorithm>
#include <cmath>

namespace test_shape_interop {

using namespace korvel;
using namespace korvel::test;

namespace {

// Python run by interop::ezdxf_run with the saved files as sys.argv[1:]. It prints one JSON array
// holding one object per file, in argument order, with the DXF version, the audit error count and
// one dict per modelspace entity. Each dict's keys depend on its type; unlisted types carry only
// "type". For splines, "curve" is ezdxf's flattening at a 0.0001 tolerance, which distance_to
// measures against.
const char* const READ = R"(
import json
out = []
for path in sys.argv[1:]:
    doc = ezdxf.readfile(path)
    errors = len(doc.audit().errors)
    entities = []
    for e in doc.modelspace():
        t = e.dxftype()
        d = {"type": t}
        xy = lambda p: [p[0], p[1]]
        if t == "CIRCLE":
            d.update(c=xy(e.dxf.center), r=e.dxf.radius)
        elif t == "ARC":
            d.update(c=xy(e.dxf.center), r=e.dxf.radius, a0=e.dxf.start_angle, a1=e.dxf.end_angle)
        elif t == "ELLIPSE":
            d.update(c=xy(e.dxf.center), major=xy(e.dxf.major_axis), ratio=e.dxf.ratio,
                     p0=e.dxf.start_param, p1=e.dxf.end_param)
        elif t == "SPLINE":
            d.update(fit=[xy(p) for p in e.fit_points], control=len(e.control_points),
                     curve=[xy(p) for p in e.construction_tool().flattening(0.0001)])
        elif t == "POINT":
            d.update(at=xy(e.dxf.location))
        elif t == "LWPOLYLINE":
            d.update(pts=[xy(p) for p in e.get_points("xy")], closed=e.closed)
        elif t == "POLYLINE":
            d.update(pts=[xy(v.dxf.location) for v in e.vertices], closed=e.is_closed)
        entities.append(d)
    out.append({"version": doc.dxfversion, "audit": errors, "entities": entities})
print(json.dumps(out))
)";

// Reads the first two elements of a JSON array; a missing element reads as 0.
QPointF pt(const QJsonValue& v) { return {v[0].toDouble(), v[1].toDouble()}; }

QList<QPointF> points(const QJsonArray& list)
{
    QList<QPointF> out;
    for (const auto& v : list) out << pt(v);
    return out;
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// The distance from `p` to a polyline.
double distance_to(const QJsonArray& polyline, QPointF p)
{
    // Takes the minimum, over each segment, of the distance to the nearest point on it, with t
    // clamped to [0, 1]. For a segment (0,0)-(10,0), p=(5,3) gives t=0.5 and distance 3, while
    // p=(15,0) clamps to t=1 and distance 5. A zero-length segment measures to its start, and
    // fewer than two points leave INFINITY, so any check against it fails.
    double best = INFINITY;
    for (int i = 0; i + 1 < polyline.size(); ++i) {
        const QPointF a = pt(polyline[i]), ab = pt(polyline[i + 1]) - a;
        const double length2 = QPointF::dotProduct(ab, ab);
        const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
        best = std::min(best, distance(a + t * ab, p));
    }
    return best;
}

// The curve's fit points. Their x of at least 80 lets the R12 branch tell the curve's POLYLINE
// apart from the ellipse's.
const QList<QPointF> FIT{{80, 0}, {85, 5}, {90, 0}, {95, 5}};

}  // namespace

class TestShapeInterop : public QObject {
    Q_OBJECT

private slots:
    void init() { use_private_settings(); }

    void every_tool_read_back_by_ezdxf()
    {
        // Without ezdxf the test is skipped with the reason given, rather than failed.
        if (const QString missing = interop::ezdxf_missing(); !missing.isEmpty()) QSKIP(qPrintable(missing));
        MainWindow w;
        show_for_input(w);
        // Per the checks below, this draws a circle at 10,10 with radius 5, a rectangle from 20,0
        // to 30,5, and an arc at 40,0 with radius 5 from 0 to 270 degrees. It also draws an
        // ellipse at 60,0 with major axis 10 and minor 4 (ratio 0.4), a point at 100,100, and then
        // starts the curve.
        for (const char* typed : {"C", "10,10", "5", "R", "20,0", "@10,5", "A", "40,0", "@5,0", "270", "EL", "60,0",
                                  "@10,0", "4", "PT", "100,100", "SPL"})
            QVERIFY2(enter(w, typed), typed);
        for (QPointF p : FIT) QVERIFY(enter(w, QString("%1,%2").arg(p.x()).arg(p.y())));
        // Return ends the curve after its four fit points.
        key(w, Qt::Key_Return);

        QTemporaryDir dir;
        QStringList files;
        // The files are listed in the same order as the versions, so read[i] matches versions[i]
        // below.
        for (const char* version : {"R12", "R2000", "R2018"}) {
            files << dir.filePath(QString("formes_%1.dxf").arg(version));
            w.document->save_dxf(files.back(), QString(version));
        }
        QString error;
        const QString out = interop::ezdxf_run(READ, files, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QJsonArray read = QJsonDocument::fromJson(out.toUtf8()).array();
        QCOMPARE(read.size(), 3);
        // The version codes ezdxf reports for R12, R2000 and R2018.
        const QStringList versions{"AC1009", "AC1015", "AC1032"};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject file = read[i].toObject();
            QCOMPARE(file["version"].toString(), versions[i]);
            QCOMPARE(file["audit"].toInt(), 0);
            const bool r12 = i == 0;
            QStringList types;
            for (const auto& v : file["entities"].toArray()) {
                const QJsonObject e = v.toObject();
                const QString type = e["type"].toString();
                types << type;
                if (type == "CIRCLE") {
                    QCOMPARE(pt(e["c"]), QPointF(10, 10));
                    QCOMPARE(e["r"].toDouble(), 5.0);
                } else if (type == "ARC") {
                    QCOMPARE(pt(e["c"]), QPointF(40, 0));
                    QCOMPARE(e["r"].toDouble(), 5.0);
                    QCOMPARE(e["a0"].toDouble(), 0.0);
                    // Shifting by 360 before fmod accepts an end angle stored as -90 as well as
                    // 270.
                    QCOMPARE(std::fmod(e["a1"].toDouble() + 360.0, 360.0), 270.0);
                } else if (type == "POINT") {
                    QCOMPARE(pt(e["at"]), QPointF(100, 100));
                } else if (type == "ELLIPSE") {
                    QCOMPARE(pt(e["c"]), QPointF(60, 0));
                    QCOMPARE(pt(e["major"]), QPointF(10, 0));
                    QCOMPARE(e["ratio"].toDouble(), 0.4);
                    QCOMPARE(e["p0"].toDouble(), 0.0);
                    // A closed ellipse spans the parameters 0 to 2π.
                    QCOMPARE(e["p1"].toDouble(), 2 * M_PI);
                } else if (type == "SPLINE") {
                    const QJsonArray fit = e["fit"].toArray();
                    QCOMPARE(fit.size(), FIT.size());
                    for (int k = 0; k < FIT.size(); ++k) {
                        QCOMPARE(pt(fit[k]), FIT[k]);
                        // ezdxf's own evaluation of the control points passes through them.
                        const double off = distance_to(e["curve"].toArray(), FIT[k]);
                        QVERIFY2(off < 1e-3, qPrintable(QString("%1 from fit point %2").arg(off).arg(k)));
                    }
                    // A curve through four fit points needs at least four control points.
                    QVERIFY(e["control"].toInt() >= 4);
                } else if (type == "LWPOLYLINE") {
                    QVERIFY(e["closed"].toBool());
                    QCOMPARE(points(e["pts"].toArray()), QList<QPointF>({{20, 0}, {30, 0}, {30, 5}, {20, 5}}));
                } else if (type == "POLYLINE") {
                    // Only R12 writes POLYLINE, and there the rectangle, curve and ellipse all
                    // become one. They are told apart by being closed with four vertices, then by
                    // a first x of at least 79, with the ellipse as what remains.
                    QVERIFY(r12);
                    const QJsonArray pts = e["pts"].toArray();
                    const QPointF first = pt(pts.first());
                    if (e["closed"].toBool() && pts.size() == 4) {   // the rectangle
                        QCOMPARE(first, QPointF(20, 0));
                        QCOMPARE(pt(pts[2]), QPointF(30, 5));
                    } else if (first.x() >= 79) {   // the curve, as a fine polyline through its fit points
                        QCOMPARE(first, FIT.first());
                        QCOMPARE(pt(pts.last()), FIT.last());
                        for (QPointF f : FIT) QVERIFY(distance_to(pts, f) < 0.05);
                    } else {   // the ellipse: every vertex on it
                        QVERIFY(pts.size() >= 16);
                        for (const auto& p : pts) {
                            const QPointF q = pt(p) - QPointF(60, 0);
                            // (x/10)² + (y/4)² = 1 for semi-axes 10 and 4; the vertex (70,0) gives
                            // q=(10,0) and exactly 1.
                            QVERIFY(std::abs(std::pow(q.x() / 10, 2) + std::pow(q.y() / 4, 2) - 1) < 1e-6);
                        }
                    }
                }
            }
            // Sorting makes the comparison independent of the order in which entities were
            // written.
            types.sort();
            const QStringList expected = r12 ? QStringList{"ARC", "CIRCLE", "POINT", "POLYLINE", "POLYLINE", "POLYLINE"}
                                             : QStringList{"ARC", "CIRCLE", "ELLIPSE", "LWPOLYLINE", "POINT", "SPLINE"};
            QCOMPARE(types, expected);
        }
    }
};

KORVEL_TEST_MAIN(TestShapeInterop)

}  // namespace test_shape_interop

#include "test_shape_interop.moc"
