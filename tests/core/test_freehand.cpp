// Smoothing of hand-drawn traces and the raw trace kept in the polyline's extended data: the
// smoothing always starts again from the raw trace, and the trace survives a save in every version
// that can hold it.
#include "core/document.h"
#include "core/freehand.h"

#include "dxf/drawing.h"
#include "dxf/entities.h"

#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_freehand {

using namespace korvel;
namespace fh = korvel::freehand;

namespace {

// A shaky hand: a wavy arc with a small noise that repeats every few points.
fh::Points shaky_trace(std::size_t count)
{
    fh::Points points;
    for (std::size_t i = 0; i < count; ++i) {
        // t runs from 0 up to (count − 1)/count. The noise term stays within ±0.075 and cycles
        // through 13 values. It is added to x and taken from y.
        const double t = static_cast<double>(i) / static_cast<double>(count);
        const double noise = 0.15 * ((i * 7919) % 13 / 13.0 - 0.5);
        points.emplace_back(100 * t + noise, 30 * std::sin(6 * t) + 10 * t * t - noise);
    }
    return points;
}

fh::Points circle_points(std::size_t count)
{
    fh::Points points;
    for (std::size_t i = 0; i < count; ++i) {
        // Points spaced evenly on a circle of radius 50, starting at (50, 0). The first point is
        // not repeated at the end.
        const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(count);
        points.emplace_back(50 * std::cos(a), 50 * std::sin(a));
    }
    return points;
}

fh::Points vertices_of(const dxf::Entity* e)
{
    fh::Points out;
    // Only x and y are kept. Bulges and widths are dropped.
    for (const dxf::LwVertex& v : dxf::lwpolyline_vertices(*e)) out.emplace_back(v.x, v.y);
    return out;
}

// The entity gets the smoothed vertices, while its extended data keeps the raw trace and the
// level. This is the pair every later smoothing starts from.
dxf::Entity* traced(Document& doc, const fh::Points& raw, int level)
{
    std::vector<std::vector<double>> xy;
    for (const QPointF& p : fh::smooth(raw, level)) xy.push_back({p.x(), p.y()});
    dxf::Entity* e = doc.add_lwpolyline(xy);
    fh::store(*e, raw, level);
    return e;
}

// A drawing holding one trace saved in `version` and read again into `doc`; the vertices it had.
fh::Points save_and_reload(Document& doc, const fh::Points& raw, int level, const QString& version)
{
    // The temporary directory is removed when the function returns, so the drawing is loaded
    // before then.
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.dxf");
    fh::Points shown;
    {
        // The drawing saved lives only in this scope. The vertices it had are taken before it
        // goes.
        Document saved;
        shown = vertices_of(traced(saved, raw, level));
        saved.save_dxf(path, version);
    }
    doc.load_dxf(path);
    return shown;
}

}  // namespace

class TestFreehand : public QObject {
    Q_OBJECT

private slots:
    void levels_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("label");
        // Levels above 10 fall to 10 and negatives rise to 0. Halves go to the even neighbour (2.5
        // to 2, 3.5 to 4) and 9.2 gives 9. Numeric text is parsed, while empty or non-numeric text
        // gives 1.
        QTest::newRow("12") << QVariant(12) << 10 << "maximal";
        QTest::newRow("-1") << QVariant(-1) << 0 << "aucun (trace brut)";
        QTest::newRow("2.5 to even") << QVariant(2.5) << 2 << "faible";
        QTest::newRow("3.5 to even") << QVariant(3.5) << 4 << "moyen";
        QTest::newRow("3") << QVariant(3) << 3 << "faible";
        QTest::newRow("6 as text") << QVariant("6") << 6 << "moyen";
        QTest::newRow("9") << QVariant(9.2) << 9 << "fort";
        QTest::newRow("empty text") << QVariant("") << 1 << "très faible";
        QTest::newRow("word") << QVariant("fort") << 1 << "très faible";
    }
    void levels()
    {
        QFETCH(QVariant, value);
        QFETCH(int, level);
        QFETCH(QString, label);
        QCOMPARE(fh::clamp_level(value), level);
        QCOMPARE(fh::level_label(level), label);
    }

    void simplify_keeps_the_corners()
    {
        // An L with points along both legs and one point a hair off the first leg.
        fh::Points l;
        // The leg along x has its point at x = 5 lifted by 0.01. The second leg goes up x = 10.
        for (int i = 0; i <= 10; ++i) l.emplace_back(i, i == 5 ? 0.01 : 0.0);
        for (int i = 1; i <= 10; ++i) l.emplace_back(10, i);
        // At tolerance 0.1 the 0.01 bump goes and only the corners stay. At 0.001 the bump is
        // kept. At 0 every point stays, collinear ones included.
        QCOMPARE(fh::simplify(l, 0.1), (fh::Points{{0, 0}, {10, 0}, {10, 10}}));
        const fh::Points fine = fh::simplify(l, 0.001);
        QVERIFY(std::find(fine.begin(), fine.end(), QPointF(5, 0.01)) != fine.end());
        QCOMPARE(fh::simplify(l, 0), l);
    }

    void resample_at_constant_spacing()
    {
        // The repeated (1,0) adds no length. 11 points over a length of 10 are spaced by 1, so
        // point i sits at x = i.
        const fh::Points r = fh::resample({{0, 0}, {1, 0}, {1, 0}, {10, 0}}, 11);
        QCOMPARE(r.size(), std::size_t(11));
        for (std::size_t i = 0; i < r.size(); ++i) {
            QVERIFY(std::abs(r[i].x() - static_cast<double>(i)) < 1e-9);
            QCOMPARE(r[i].y(), 0.0);
        }
    }

    void blur_keeps_the_ends_and_straight_lines()
    {
        const fh::Points zigzag{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}};
        // The ends stay in place. The zigzag's inner points, which alternate between 0 and 1, are
        // drawn into the middle band between 0.3 and 0.7.
        const fh::Points b = fh::blur(zigzag, 2);
        QCOMPARE(b.front(), zigzag.front());
        QCOMPARE(b.back(), zigzag.back());
        for (std::size_t i : {2, 3}) QVERIFY(b[i].y() > 0.3 && b[i].y() < 0.7);
        // Reflection about the ends leaves a uniform line where it is.
        fh::Points line;
        // A uniform line along y = 2x must come out of the blur unchanged, to 1e-9.
        for (int i = 0; i < 20; ++i) line.emplace_back(i, 2 * i);
        const fh::Points bl = fh::blur(line, 4);
        for (std::size_t i = 0; i < line.size(); ++i) QVERIFY(QLineF(bl[i], line[i]).length() < 1e-9);
    }

    void smoothing_starts_from_the_raw_trace()
    {
        // The trace is reduced first, as a stored raw trace always is here.
        const fh::Points raw = fh::reduce_raw(shaky_trace(3000));
        const fh::Points one = fh::smooth(raw, 1);
        const fh::Points three = fh::smooth(raw, 3);
        QVERIFY(three != one);
        // A higher level keeps fewer vertices. Both levels keep the trace's ends.
        QVERIFY(three.size() < one.size());
        QCOMPARE(one.front(), raw.front());
        QCOMPARE(one.back(), raw.back());
        QCOMPARE(three.front(), raw.front());
        QCOMPARE(three.back(), raw.back());

        // Level 1, then 3, then 1 through the stored record gives back the first vertices exactly.
        Document doc;
        // Each pass does what a level change does: read the stored raw trace, store the new level,
        // and replace the vertices with the raw trace smoothed at that level. Smoothing the
        // current vertices instead would not bring back level 1's vertices exactly.
        dxf::Entity* e = traced(doc, raw, 1);
        for (int level : {3, 1}) {
            const auto trace = fh::read(e);
            QVERIFY(trace);
            fh::store(*e, trace->raw, level);
            std::vector<dxf::LwVertex> v;
            for (const QPointF& p : fh::smooth(trace->raw, level)) v.push_back({p.x(), p.y()});
            dxf::set_lwpolyline_vertices(*e, v);
        }
        QCOMPARE(vertices_of(e), one);
        QCOMPARE(fh::read(e)->raw, raw);
    }

    void smoothing_edges()
    {
        // At level 0, exact repeats and a point 1e-10 from the one before collapse into one.
        const fh::Points repeated{{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 1}, {3, 1 + 1e-10}};
        QCOMPARE(fh::smooth(repeated, 0), (fh::Points{{0, 0}, {1, 2}, {3, 1}}));
        // Two points come back unchanged at any level.
        QCOMPARE(fh::smooth({{0, 0}, {5, 5}}, 7), (fh::Points{{0, 0}, {5, 5}}));

        fh::Points line;
        // A straight line of 1000 points shrinks to its two ends at every level from 1 up to
        // MAX_LEVEL.
        for (int i = 0; i < 1000; ++i) line.emplace_back(0.1 * i, 0.05 * i);
        for (int level = 1; level <= fh::MAX_LEVEL; ++level)
            QCOMPARE(fh::smooth(line, level), (fh::Points{line.front(), line.back()}));
    }

    void reduce_raw_caps_the_trace()
    {
        const fh::Points circle = circle_points(1000);
        // 1000 points on a circle are cut to at most MAX_RAW_POINTS, but still more than 100. The
        // ends are kept.
        const fh::Points reduced = fh::reduce_raw(circle);
        QVERIFY(reduced.size() <= fh::MAX_RAW_POINTS);
        QVERIFY(reduced.size() > 100);
        QCOMPARE(reduced.front(), circle.front());
        QCOMPARE(reduced.back(), circle.back());
        // Every kept point is a point of the trace, so nothing is distorted.
        for (const QPointF& p : reduced) QVERIFY(std::find(circle.begin(), circle.end(), p) != circle.end());
        // A trace that is already small comes back as it was.
        const fh::Points few = circle_points(50);
        QCOMPARE(fh::reduce_raw(few), few);
    }

    void records_that_are_not_traces_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("freehand");
        // Only an LWPOLYLINE whose record starts with the string FREEHAND is a trace. Another
        // marker, a LINE, or no record at all is not.
        QTest::newRow("trace") << "LWPOLYLINE" << "FREEHAND" << true;
        QTest::newRow("another marker") << "LWPOLYLINE" << "ARROW" << false;
        QTest::newRow("line") << "LINE" << "FREEHAND" << false;
        QTest::newRow("no record") << "LWPOLYLINE" << QString() << false;
    }
    void records_that_are_not_traces()
    {
        QFETCH(QString, type);
        QFETCH(QString, first);
        QFETCH(bool, freehand);
        Document doc;
        dxf::Entity* e = type == "LINE" ? doc.add_line({0, 0}, {1, 1}) : doc.add_lwpolyline({{0, 0}, {1, 1}});
        // A marker without a level: the default level.
        if (!first.isNull())
            e->set_xdata(fh::APPID, {dxf::Tag::make_str(1000, doc.dxf_doc().intern(first.toStdString())),
                                     dxf::Tag::make_real(1010, 4), dxf::Tag::make_real(1020, 5),
                                     dxf::Tag::make_real(1030, 0)});
        QCOMPARE(fh::is_freehand(e), freehand);
        QCOMPARE(fh::level_of(e), fh::DEFAULT_LEVEL);
        // The single point of the record reads back as the raw trace, without its z.
        if (freehand) QCOMPARE(fh::read(e)->raw, (fh::Points{{4, 5}}));
    }

    void store_replaces_and_registers()
    {
        Document doc;
        dxf::Entity* e = doc.add_lwpolyline({{0, 0}, {1, 1}});
        // A record under another application name. Storing the trace must leave it alone.
        e->set_xdata("OTHER", {dxf::Tag::make_str(1000, "kept")});
        fh::store(*e, {{0, 0}, {1, 1}}, 4);
        // The second store replaces the first. Level 14 is held to 10.
        fh::store(*e, {{0, 0}, {2, 2}, {3, 1}}, 14);
        const auto trace = fh::read(e);
        QCOMPARE(trace->level, 10);
        QCOMPARE(trace->raw, (fh::Points{{0, 0}, {2, 2}, {3, 1}}));
        QCOMPARE(e->xdata("OTHER").size(), std::size_t(1));
        // Storing the trace registers KORVEL in the APPID table, so the record's name is declared
        // in the drawing.
        QVERIFY(doc.dxf_doc().table("APPID")->has("KORVEL"));
        // Changing the level rewrites only the level and leaves the raw points as they were.
        fh::set_level(*e, 7);
        QCOMPARE(fh::read(e)->level, 7);
        QCOMPARE(fh::read(e)->raw, (fh::Points{{0, 0}, {2, 2}, {3, 1}}));
        // A record without a level gets one.
        e->set_xdata(fh::APPID, {dxf::Tag::make_str(1000, "FREEHAND"), dxf::Tag::make_real(1010, 4),
                                 dxf::Tag::make_real(1020, 5), dxf::Tag::make_real(1030, 0)});
        // The level is added to a record that had none, and the point stays the raw trace.
        fh::set_level(*e, 3);
        QCOMPARE(fh::level_of(e), 3);
        QCOMPARE(fh::read(e)->raw, (fh::Points{{4, 5}}));
    }

    void trace_survives_a_save_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("R2000") << "R2000";
        QTest::newRow("R2018") << "R2018";
    }
    void trace_survives_a_save()
    {
        QFETCH(QString, version);
        // R2000 and R2018 both hold lightweight polylines and extended data, so the trace must
        // come back complete.
        const fh::Points raw = fh::reduce_raw(shaky_trace(5000));
        Document doc;
        const fh::Points shown = save_and_reload(doc, raw, 6, version);
        const auto polylines = doc.modelspace().entities();
        QCOMPARE(polylines.size(), std::size_t(1));
        const auto trace = fh::read(polylines.front());
        QVERIFY(trace);
        QCOMPARE(trace->level, 6);
        QCOMPARE(trace->raw, raw);
        // The vertices read back equal those saved, exactly.
        QCOMPARE(vertices_of(polylines.front()), shown);
        QVERIFY(doc.dxf_doc().table("APPID")->has("KORVEL"));
    }

    // R12 has no lightweight polyline: the trace is written as a POLYLINE of its smoothed vertices,
    // without the record, and reads back as a plain polyline whose smoothing cannot be changed.
    void r12_keeps_the_smoothed_shape_only()
    {
        Document doc;
        const fh::Points shown = save_and_reload(doc, fh::reduce_raw(shaky_trace(800)), 3, "R12");
        const auto entities = doc.modelspace().entities();
        QCOMPARE(entities.size(), std::size_t(1));
        QVERIFY(!fh::is_freehand(entities.front()));
        fh::Points read_back;
        // The shape comes back as a POLYLINE, so its vertices are read with polyline_vertices
        // rather than lwpolyline_vertices.
        for (const dxf::LwVertex& v : dxf::polyline_vertices(*entities.front())) read_back.emplace_back(v.x, v.y);
        QCOMPARE(read_back.size(), shown.size());
        // Vertices are compared within 1e-6 rather than exactly.
        for (std::size_t i = 0; i < shown.size(); ++i) QVERIFY(QLineF(read_back[i], shown[i]).length() < 1e-6);
    }
};

KORVEL_TEST_GUILESS_MAIN(TestFreehand)

}  // namespace test_freehand

#include "test_freehand.moc"
