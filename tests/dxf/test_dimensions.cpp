// Dimensions: creation, measurement, rendering into the geometry block, overrides, styles.
#include "dxf/dimensions.h"
#include "dxf/entities.h"
#include "dxf/operations.h"
#include "dxf/structure.h"
#include "dxf/writer.h"

#include <QProcess>
#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_dimensions {

using namespace dxf;

namespace {

// KORVEL sets text and arrow size 1, extension 0.5 beyond the dimension line, offset 0.3 from the
// points, gap 0.3, two decimals and ByLayer colours (256). The expected numbers below follow from
// these values.
std::unique_ptr<Drawing> drawing_with_korvel_style()
{
    auto d = new_drawing();
    add_dimstyle(*d, "KORVEL", {{"DIMTXT", 1.0}, {"DIMASZ", 1.0}, {"DIMEXE", 0.5}, {"DIMEXO", 0.3}, {"DIMGAP", 0.3},
                                {"DIMDEC", 2}, {"DIMCLRD", 256}, {"DIMCLRE", 256}, {"DIMCLRT", 256}});
    return d;
}

// Extent of the geometry block's entities of one type ("" for all but the text).
BoundingBox block_box(const Entity& dim, std::string_view type = "")
{
    // Group code 2 of a dimension names its geometry block, which is assumed to exist.
    Layout* b = dim.drawing().block(*dim.get_str(2));
    // The box starts inverted, so the first extend sets it. If nothing matches, min stays above
    // max.
    BoundingBox box{{1e300, 1e300, 0}, {-1e300, -1e300, 0}};
    for (Entity* e : b->entities()) {
        // With an empty type only MTEXT is skipped; otherwise every entity of another type is
        // skipped.
        if (type.empty() ? e->type() == "MTEXT" : e->type() != type) continue;
        if (auto bb = bounding_box(*e)) box.extend(*bb);
    }
    return box;
}

std::vector<Entity*> of_type(const Entity& dim, std::string_view type)
{
    std::vector<Entity*> out;
    for (Entity* e : dim.drawing().block(*dim.get_str(2))->entities())
        if (e->type() == type) out.push_back(e);
    return out;
}

bool near(double a, double b, double tol = 1e-9) { return std::fabs(a - b) <= tol; }

}  // namespace

class TestDimensions : public QObject {
    Q_OBJECT
private slots:
    void linear_measures()
    {
        auto d = drawing_with_korvel_style();
        struct Case { Vec3 p2; double angle; double length; };
        // The angle fixes the measuring direction. (30,40) measured along 53.13°, the direction of
        // (3,4), gives the full 50; along 36.87° it gives 30·0.8 + 40·0.6 = 48.
        const Case cases[] = {{{2400, 300, 0}, 0, 2400}, {{300, 2400, 0}, 90, 2400}, {{100, 100, 0}, 0, 100},
                              {{30, 40, 0}, 53.13010235415598, 50}, {{30, 40, 0}, 36.86989764584402, 48}};
        for (const Case& c : cases) {
            Entity* dim = add_linear_dimension(d->modelspace(), {0, -50, 0}, {0, 0, 0}, c.p2, c.angle, "KORVEL", "");
            // Type 0 is the rotated linear kind and 1 the aligned one, and code 42 stores the
            // measurement.
            QCOMPARE(dimension_type(*dim), 0);
            QVERIFY(near(dimension_measurement(*dim), c.length, 1e-9));
            QVERIFY(near(*dim->get_real(42), c.length, 1e-9));
        }
        Entity* al = add_aligned_dimension(d->modelspace(), {-40, 30, 0}, {0, 0, 0}, {30, 40, 0}, "KORVEL");
        QCOMPARE(dimension_type(*al), 1);
        QVERIFY(near(dimension_measurement(*al), 50));
        // The measurement text honours DIMDEC and the decimal comma.
        QCOMPARE(dimension_measurement_text(*al), std::string("50,00"));
    }

    void geometry_matches_definition_points()
    {
        auto d = drawing_with_korvel_style();
        // Horizontal: measured points (0,0) and (2400,300), dimension line at y = 500.
        Entity* dim = add_linear_dimension(d->modelspace(), {0, 500, 0}, {0, 0, 0}, {2400, 300, 0}, 0, "KORVEL", "2,40 m");
        // Traced: the measured points lie at y = 0 and 300, the extension lines start 0.3 above
        // the lower one and end 0.5 beyond the dimension line at 500.
        const BoundingBox lines = block_box(*dim, "LINE");
        QVERIFY(near(lines.min.x, 0) && near(lines.max.x, 2400));
        QVERIFY(near(lines.min.y, 0.3));           // DIMEXO from the lower measured point
        QVERIFY(near(lines.max.y, 500.5));         // DIMEXE beyond the dimension line
        const BoundingBox solids = block_box(*dim, "SOLID");
        QVERIFY(near(solids.min.x, 0) && near(solids.max.x, 2400));
        // With DIMASZ 1 each arrowhead spans ±1/6 across the dimension line. There is one solid at
        // each end.
        QVERIFY(near(solids.min.y, 500 - 1.0 / 6) && near(solids.max.y, 500 + 1.0 / 6));
        QCOMPARE(of_type(*dim, "SOLID").size(), std::size_t(2));
        const auto texts = of_type(*dim, "MTEXT");
        QCOMPARE(texts.size(), std::size_t(1));
        QCOMPARE(mtext_text(*texts[0]), std::string("2,40 m"));
        // The text is centred at the middle, x = 1200. Point 10 lies on the second extension line
        // at the height of the dimension line.
        QVERIFY(near(texts[0]->get_point(10)->x, 1200));
        QVERIFY(near(dim->get_point(10)->x, 2400) && near(dim->get_point(10)->y, 500));
    }

    void text_height_follows_dimscale()
    {
        auto d = drawing_with_korvel_style();
        Entity* plain = add_linear_dimension(d->modelspace(), {0, 10, 0}, {0, 0, 0}, {100, 0, 0}, 0, "KORVEL");
        // DIMSCALE is given as an override on this dimension alone, so only it has an entry in
        // dimension_overrides.
        Entity* big = add_linear_dimension(d->modelspace(), {0, 1000, 0}, {0, 0, 0}, {100, 0, 0}, 0, "KORVEL", "",
                                           {{"DIMSCALE", 250}});
        QVERIFY(dimension_overrides(*plain).empty());
        QCOMPARE(dimension_overrides(*big).size(), std::size_t(1));
        QCOMPARE(dimension_var(*big, "DIMSCALE"), 250.0);
        QCOMPARE(*of_type(*plain, "MTEXT")[0]->get_real(40), 1.0);
        // The text height is DIMTXT times DIMSCALE: 1 × 250.
        QCOMPARE(*of_type(*big, "MTEXT")[0]->get_real(40), 250.0);
        // Extension beyond the dimension line and arrows scale too.
        QVERIFY(near(block_box(*big, "LINE").max.y, 1000 + 0.5 * 250));
        // The offset scales too: 0.3 × 250 = 75 above the measured points, and 0.5 × 250 = 125
        // beyond the line.
        QVERIFY(near(block_box(*big, "LINE").min.y, 0.3 * 250));
        // Re-rendering keeps the own override and follows the style.
        set_dimstyle_var(*get_dimstyle(*d, "KORVEL"), "DIMTXT", 2.0);
        const std::string block = std::string(*big->get_str(2));
        render_dimension(*big);
        QCOMPARE(std::string(*big->get_str(2)), block);
        QCOMPARE(of_type(*big, "MTEXT").size(), std::size_t(1));
        QCOMPARE(*of_type(*big, "MTEXT")[0]->get_real(40), 500.0);
        // An unknown variable name throws, and style lookup ignores case. An absent style gives
        // null.
        QVERIFY_THROWS_EXCEPTION(Error, set_dimstyle_var(*get_dimstyle(*d, "KORVEL"), "DIMNOPE", 1));
        QVERIFY(get_dimstyle(*d, "korvel"));
        QVERIFY(!get_dimstyle(*d, "ABSENT"));
    }

    void ticks_instead_of_arrows()
    {
        auto d = drawing_with_korvel_style();
        // A nonzero DIMTSZ draws ticks of size 0.5 instead of arrowheads.
        Entity* dim = add_linear_dimension(d->modelspace(), {0, 10, 0}, {0, 0, 0}, {100, 0, 0}, 0, "KORVEL", "",
                                           {{"DIMTSZ", 0.5}});
        QVERIFY(of_type(*dim, "SOLID").empty());
        QCOMPARE(of_type(*dim, "LINE").size(), std::size_t(2 + 1 + 2));   // extension, dimension, ticks
    }

    void angular()
    {
        auto d = drawing_with_korvel_style();
        struct Case { Vec3 location; double angle; const char* text; };
        // The legs run along +x and +y from the origin. A location in the first quadrant measures
        // the 90° between them, one in the third quadrant the 270° outside.
        const Case cases[] = {{{5, 5, 0}, 90, "90°"}, {{-5, -5, 0}, 270, "270°"}};
        for (const Case& c : cases) {
            Entity* dim = add_angular_dimension(d->modelspace(), c.location, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, "KORVEL");
            QCOMPARE(dimension_type(*dim), 5);
            QVERIFY(near(dimension_measurement(*dim), c.angle));
            QCOMPARE(mtext_text(*of_type(*dim, "MTEXT")[0]), std::string(c.text));
            const auto arcs = of_type(*dim, "ARC");
            QCOMPARE(arcs.size(), std::size_t(1));
            // The arc passes through the location, so its radius is the location's distance from
            // the vertex, hypot(5, 5).
            QVERIFY(near(*arcs[0]->get_real(40), std::hypot(5.0, 5.0)));
        }
        const std::size_t before = d->modelspace().entities().size();
        // A leg ending on the vertex and two legs on the same 45° ray both throw, and neither
        // leaves an entity behind.
        QVERIFY_THROWS_EXCEPTION(Error, add_angular_dimension(d->modelspace(), {5, 5, 0}, {0, 0, 0}, {0, 0, 0}, {0, 10, 0}));
        QVERIFY_THROWS_EXCEPTION(Error, add_angular_dimension(d->modelspace(), {5, 5, 0}, {0, 0, 0}, {3, 3, 0}, {6, 6, 0}));
        QCOMPARE(d->modelspace().entities().size(), before);
    }

    // Space 10 between the extension lines, arrows of 2 (4 for both): what goes outside.
    void fit_rules_data()
    {
        QTest::addColumn<double>("text");
        QTest::addColumn<int>("atfit");
        QTest::addColumn<bool>("tix");
        QTest::addColumn<bool>("soxd");
        QTest::addColumn<bool>("text_inside");
        QTest::addColumn<bool>("arrows_inside");
        QTest::addColumn<bool>("arrows_drawn");
        // Trace: 10 of space, 4 for both arrows. Text 6 plus arrows 4 fit exactly. With text 8,
        // best fit (3) keeps the text inside and sends the arrows out. With text 11, wider than
        // the space, it keeps the arrows inside.
        QTest::newRow("all fits") << 6.0 << 3 << false << false << true << true << true;
        QTest::newRow("best fit keeps the text") << 8.0 << 3 << false << false << true << false << true;
        QTest::newRow("best fit keeps the arrows") << 11.0 << 3 << false << false << false << true << true;
        QTest::newRow("both outside") << 8.0 << 0 << false << false << false << false << true;
        QTest::newRow("arrows first") << 8.0 << 1 << false << false << false << true << true;
        QTest::newRow("text first") << 8.0 << 2 << false << false << true << false << true;
        QTest::newRow("text first, too wide") << 11.0 << 2 << false << false << false << false << true;
        // DIMTIX forces the text inside even when it is too wide. DIMSOXD drops arrows that would
        // have to go outside.
        QTest::newRow("text forced inside") << 11.0 << 0 << true << false << true << false << true;
        QTest::newRow("outside arrows left out") << 8.0 << 3 << false << true << true << false << false;
    }
    void fit_rules()
    {
        QFETCH(double, text);
        QFETCH(int, atfit);
        QFETCH(bool, tix);
        QFETCH(bool, soxd);
        const DimensionFit f = dimension_fit(10.0, text, 2.0, atfit, tix, soxd);
        QTEST(f.text_inside, "text_inside");
        QTEST(f.arrows_inside, "arrows_inside");
        QTEST(f.arrows_drawn, "arrows_drawn");
        // A space of 3 holds neither the arrows (4) nor the text (11), so both go outside.
        const DimensionFit tiny = dimension_fit(3.0, 11.0, 2.0, 3, false, false);
        QVERIFY(!tiny.text_inside && !tiny.arrows_inside);
    }

    // Another DXF implementation reads our file and finds the geometry where we put it.
    void ezdxf_reads_the_rendered_geometry()
    {
        QProcess probe;
        probe.start("/usr/bin/python3", {"-c", "import ezdxf"});
        // The test is skipped unless python3 can import ezdxf within 60 s.
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0) QSKIP("python3-ezdxf absent");
        auto d = drawing_with_korvel_style();
        Entity* h = add_linear_dimension(d->modelspace(), {0, 500, 0}, {0, 0, 0}, {2400, 300, 0}, 0, "KORVEL", "",
                                         {{"DIMSCALE", 2}});
        Entity* a = add_angular_dimension(d->modelspace(), {5, 5, 0}, {0, 0, 0}, {10, 0, 0}, {0, 10, 0}, "KORVEL");
        QTemporaryDir dir;
        const QString path = dir.filePath("dims.dxf");
        save(*d, path.toStdString());
        // The script prints the audit error count, then for each dimension its handle, type, the
        // extents of its block without MTEXT, and its measurement, rounded to six places.
        const QString script =
            "import ezdxf, sys\nfrom ezdxf import bbox\ndoc = ezdxf.readfile(sys.argv[1])\n"
            "auditor = doc.audit()\nprint('errors', len(auditor.errors))\n"
            "for e in doc.modelspace().query('DIMENSION'):\n"
            "    blk = doc.blocks.get(e.dxf.geometry)\n"
            "    ext = bbox.extents([x for x in blk if x.dxftype() != 'MTEXT'])\n"
            "    print(e.dxf.handle, e.dimtype, round(ext.extmin.x, 6), round(ext.extmin.y, 6), round(ext.extmax.x, 6), "
            "round(ext.extmax.y, 6), round(e.get_measurement(), 6))\n";
        QProcess p;
        p.start("/usr/bin/python3", {"-c", script, path});
        p.waitForFinished(120000);
        QCOMPARE(p.exitCode(), 0);
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // One line holds the audit result, and there is one line for each of the two dimensions.
        QCOMPARE(out.size(), 3);
        QCOMPARE(out[0], QString("errors 0"));
        const QString hh = QString::fromStdString(handle_to_string(h->handle()));
        const QString ah = QString::fromStdString(handle_to_string(a->handle()));
        // DIMSCALE 2 doubles the offset and extension: min y 0.3 × 2 = 0.6, max y 500 + 0.5 × 2 =
        // 501. The measurement stays 2400.
        QCOMPARE(out[1], hh + " 0 0.0 0.6 2400.0 501.0 2400.0");
        const double r = std::hypot(5.0, 5.0);
        const QStringList f = out[2].split(' ');
        QCOMPARE(f[0], ah);
        QVERIFY(near(f[6].toDouble(), 90.0, 1e-6));
        // Sides along the axes, arc of radius r inside the measured points: the extension lines
        // run from DIMEXO short of the points (10 - 0.3) back towards the arc.
        QVERIFY(r < 9.7);
        QVERIFY(near(f[2].toDouble(), 0.0, 1e-6) && near(f[3].toDouble(), 0.0, 1e-6));
        QVERIFY(near(f[4].toDouble(), 9.7, 1e-6) && near(f[5].toDouble(), 9.7, 1e-6));
    }
};

KORVEL_TEST_APPLESS_MAIN(TestDimensions)

}  // namespace test_dimensions

#include "test_dimensions.moc"
