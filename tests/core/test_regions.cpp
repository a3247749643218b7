// The closed area around a click: the outlines of the drawing drawn into an image, the span fill
// and its border rule, the traced contours and islands, and the fitting of a traced contour back
// onto the lines, arcs and circles that bound it.
#include "core/document.h"
#include "core/region_fit.h"
#include "core/region_outlines.h"
#include "core/regions.h"

#include "dxf/entities.h"
#include "dxf/entity.h"
#include "dxf/structure.h"

#include <QLineF>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace test_regions {

using namespace korvel;
using namespace korvel::region;

namespace {

void square_of_lines(Document& d, QPointF corner, double side, double overshoot = 0, double gap = 0)
{
    const QPointF a = corner, b = corner + QPointF(side, 0), c = corner + QPointF(side, side),
                  e = corner + QPointF(0, side);
    const auto line = [&](QPointF p, QPointF q) {
        const QPointF u = (q - p) / QLineF(p, q).length();
        d.add_line(p - overshoot * u, q + overshoot * u);
    };
    line(a, b);
    line(b, c);
    line(c, e);
    // The gap opens the square at its first corner.
    line(e, a + (e - a) * (gap / side));
}

std::vector<QPainterPath> outline_paths(const Document& d)
{
    std::vector<QPainterPath> paths;
    for (const BoundaryOutline& o : boundary_outlines(d.modelspace())) paths.push_back(o.path);
    return paths;
}

double distance_to_piece(QPointF p, const Piece& piece)
{
    if (const auto* s = std::get_if<Segment>(&piece)) {
        const QPointF ab = s->b - s->a;
        const double t = std::clamp(QPointF::dotProduct(p - s->a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
        return QLineF(p, s->a + t * ab).length();
    }
    if (const auto* c = std::get_if<Circle>(&piece)) return std::abs(QLineF(c->center, p).length() - c->radius);
    const auto& a = std::get<Arc>(piece);
    return std::abs(QLineF(a.center, p).length() - a.radius);
}

// The points of the fitted outline, its arcs sampled.
std::vector<QPointF> sampled(const BulgedContour& c)
{
    std::vector<QPointF> out;
    for (std::size_t i = 0, n = c.points.size(); i < n; ++i) {
        const QPointF a = c.points[i], b = c.points[(i + 1) % n];
        out.push_back(a);
        if (c.bulges[i] == 0) continue;
        const double sweep = 4 * std::atan(c.bulges[i]);
        const double chord = QLineF(a, b).length();
        const double radius = chord / (2 * std::sin(std::abs(sweep) / 2));
        const QPointF mid = (a + b) / 2, u = (b - a) / chord, left(-u.y(), u.x());
        const double h = radius * std::cos(sweep / 2);
        const QPointF centre = mid + left * (sweep > 0 ? h : -h);
        const double start = std::atan2(a.y() - centre.y(), a.x() - centre.x());
        for (int k = 1; k < 16; ++k) {
            const double t = start + sweep * k / 16.0;
            out.push_back(centre + radius * QPointF(std::cos(t), std::sin(t)));
        }
    }
    return out;
}

}  // namespace

class TestRegions : public QObject {
    Q_OBJECT

private slots:
    void pixel_mapping_of_a_rectangle()
    {
        const PixelMapping m = pixel_mapping(QRectF(10, 20, 100, 50), 900);
        QCOMPARE(m.scale, 9.0);
        QCOMPARE(m.columns, 906);
        QCOMPARE(m.rows, 456);
        QCOMPARE(m.to_pixel(QPointF(10, 20)), QPointF(3, 3));
        QCOMPARE(m.to_drawing(m.to_pixel(QPointF(42.5, 61))), QPointF(42.5, 61));
    }

    // Each case: the drawing, the click, the rectangle searched, then the contours expected (none
    // when 0) and the outer contour's box, which lies inside the true outline by at most two
    // pixels of the image (120 units over 900 pixels).
    void edge_cases_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<int>("contours");
        QTest::addColumn<QRectF>("outer");
        const QRectF around(-10, -10, 120, 120);
        QTest::newRow("four separate lines") << "square" << QPointF(50, 50) << around << 1 << QRectF(0, 0, 100, 100);
        QTest::newRow("lines crossing without meeting")
            << "crossing" << QPointF(50, 50) << around << 1 << QRectF(0, 0, 100, 100);
        QTest::newRow("lens of two circles") << "lens" << QPointF(50, 50) << around << 1
                                              << QRectF(30, 50 - std::sqrt(1200.0), 40, 2 * std::sqrt(1200.0));
        QTest::newRow("square around a circle") << "island" << QPointF(10, 10) << around << 2 << QRectF(0, 0, 100, 100);
        QTest::newRow("inside the island") << "island" << QPointF(50, 50) << around << 1 << QRectF(30, 30, 40, 40);
        QTest::newRow("loose line inside") << "loose" << QPointF(10, 10) << around << 2 << QRectF(0, 0, 100, 100);
        QTest::newRow("ellipse") << "ellipse" << QPointF(50, 50) << around << 1 << QRectF(10, 30, 80, 40);
        QTest::newRow("block content") << "block" << QPointF(50, 50) << around << 1 << QRectF(0, 0, 100, 100);
        QTest::newRow("click on a line") << "square" << QPointF(50, 100) << around << 1 << QRectF(0, 0, 100, 100);
        QTest::newRow("gap of several pixels") << "gap" << QPointF(50, 50) << around << 0 << QRectF();
        QTest::newRow("click in the margin") << "square" << QPointF(-8, -8) << around << 0 << QRectF();
        QTest::newRow("click outside the image") << "square" << QPointF(500, 50) << around << 0 << QRectF();
        QTest::newRow("tiny area") << "tiny" << QPointF(50.15, 50.15) << around << 0 << QRectF();
        QTest::newRow("empty bounds") << "square" << QPointF(50, 50) << QRectF(-10, -10, 0, 120) << 0 << QRectF();
        QTest::newRow("no outline") << "nothing" << QPointF(50, 50) << around << 0 << QRectF();
    }
    void edge_cases()
    {
        QFETCH(QString, scene);
        QFETCH(QPointF, click);
        QFETCH(QRectF, bounds);
        QFETCH(int, contours);
        QFETCH(QRectF, outer);
        Document d;
        if (scene == "square" || scene == "island" || scene == "loose" || scene == "tiny") square_of_lines(d, {0, 0}, 100);
        if (scene == "crossing") square_of_lines(d, {0, 0}, 100, 8);
        if (scene == "gap") square_of_lines(d, {0, 0}, 100, 0, 3);
        if (scene == "lens") {
            d.add_circle({30, 50}, 40);
            d.add_circle({70, 50}, 40);
        }
        if (scene == "island") d.add_circle({50, 50}, 20);
        if (scene == "loose") d.add_line({30, 50}, {70, 50});
        if (scene == "tiny") {
            d.add_lwpolyline({{50, 50}, {50.3, 50}, {50.3, 50.3}, {50, 50.3}}, true);
        }
        if (scene == "ellipse") d.add_ellipse({50, 50}, {40, 0}, 0.5);
        if (scene == "block") {
            dxf::Layout& block = dxf::new_block(d.dxf_doc(), "PIECE");
            for (auto [a, b] : {std::pair{QPointF(0, 0), QPointF(10, 0)}, {QPointF(10, 0), QPointF(10, 10)},
                                {QPointF(10, 10), QPointF(0, 10)}, {QPointF(0, 10), QPointF(0, 0)}})
                dxf::add_line(block, {a.x(), a.y(), 0}, {b.x(), b.y(), 0});
            dxf::Entity* insert = d.add_blockref("PIECE", {0, 0});
            insert->set_real(41, 10);
            insert->set_real(42, 10);
        }

        const auto found = find_region(outline_paths(d), click, bounds, COARSE_PIXELS);
        if (contours == 0) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        QCOMPARE(static_cast<int>(found->size()), contours);
        const QRectF box = *region_bounds({found->front()});
        // Half a pixel out where a curve's pixels meet the area at a tangent.
        const double pixel = 120.0 / 900, slack = 2 * pixel;
        QVERIFY2(outer.adjusted(-pixel / 2, -pixel / 2, pixel / 2, pixel / 2).contains(box) &&
                     box.adjusted(-slack, -slack, slack, slack).contains(outer),
                 qPrintable(QString("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        // Islands are smaller than their area and inside it.
        for (std::size_t i = 1; i < found->size(); ++i) {
            QVERIFY(polygon_area((*found)[i]) < polygon_area(found->front()));
            QVERIFY(box.contains(*region_bounds({(*found)[i]})));
        }
    }

    void a_square_of_lines_traces_to_four_corners()
    {
        Document d;
        square_of_lines(d, {0, 0}, 100);
        const auto found = find_region(outline_paths(d), {50, 50}, QRectF(-10, -10, 120, 120), COARSE_PIXELS);
        QVERIFY(found);
        QCOMPARE(found->front().size(), std::size_t(4));
    }

    // A filled pixel whose only contact with the rest is a corner is not part of the fill.
    void fill_is_four_connected_and_finds_the_border()
    {
        const int columns = 8, rows = 6;
        std::vector<std::uint8_t> free(columns * rows, 0);
        const auto open = [&](int r, int c) { free[r * columns + c] = 1; };
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) open(r, c);
        open(4, 4);  // touches (3, 3) by its corner only
        const Fill closed = flood_fill(free, columns, rows, 2, 2);
        QVERIFY(!closed.border);
        QCOMPARE(closed.pixels, std::size_t(9));
        QCOMPARE(closed.spans.size(), std::size_t(3));
        open(2, 0);  // a way out at the first column
        const Fill leaking = flood_fill(free, columns, rows, 2, 2);
        QVERIFY(leaking.border);
        QCOMPARE(leaking.pixels, std::size_t(10));
    }

    // Pixels meeting at a corner give two outlines, and a hole its own.
    void outlines_of_spans()
    {
        // Rows 1 to 3, columns 1 to 5, hole at (2, 3); the single pixel (4, 6) meets (3, 5) by a corner.
        const std::vector<Span> spans{{1, 1, 5}, {2, 1, 2}, {2, 4, 5}, {3, 1, 5}, {4, 6, 6}};
        const auto outlines = trace_outlines(spans, 10, 8);
        QCOMPARE(outlines.size(), std::size_t(3));
        QCOMPARE(polygon_area(outlines[0]), 15.0);
        QCOMPARE(polygon_area(outlines[1]), 1.0);
        QCOMPARE(polygon_area(outlines[2]), 1.0);
        QCOMPARE(outlines[0].size(), std::size_t(4));
    }

    void bounds_of_contours()
    {
        QVERIFY(!region_bounds({}));
        QCOMPARE(*region_bounds({{{1, 2}, {4, 2}, {4, 7}}, {{0, 3}, {1, 3}, {1, 4}}}), QRectF(0, 2, 4, 5));
    }

    // A room of walls, a rounded bay and a round pillar: after fitting, every vertex of the outline
    // and of the pillar's island lies on a wall, within a millionth of the room's size.
    void fitting_meets_the_walls()
    {
        Document d;
        d.add_line({0, 0}, {400, 0});
        d.add_line({400, 0}, {400, 300});
        d.add_line({400, 300}, {100, 300});
        d.add_arc({0, 300}, 100, 270, 0);  // a quarter round the corner, from (0, 200) to (100, 300)
        d.add_line({0, 200}, {0, -20});    // runs past the corner without meeting the first wall's end
        d.add_circle({250, 150}, 30);
        std::vector<BoundaryPiece> pieces;
        for (const BoundaryOutline& o : boundary_outlines(d.modelspace()))
            for (const BoundaryPiece& p : boundary_pieces(*o.entity)) pieces.push_back(p);

        const QRectF room(0, 0, 400, 300);
        const QRectF searched = room.adjusted(-24, -24, 24, 24);
        const auto found = find_region(outline_paths(d), {50, 50}, searched, FINE_PIXELS);
        QVERIFY(found);
        QCOMPARE(found->size(), std::size_t(2));
        const double pixel = pixel_mapping(searched, FINE_PIXELS).pixel_size();
        double exact_area = 0;
        for (std::size_t i = 0; i < found->size(); ++i) {
            const auto fitted = fit_contour((*found)[i], pieces, 2.5 * pixel);
            QVERIFY2(fitted, qPrintable(QString("contour %1 not fitted").arg(i)));
            for (QPointF p : sampled(*fitted)) {
                double nearest = std::numeric_limits<double>::infinity();
                for (const BoundaryPiece& piece : pieces) nearest = std::min(nearest, distance_to_piece(p, piece.piece));
                QVERIFY2(nearest <= 1e-6 * 400, qPrintable(QString("%1 from a wall").arg(nearest)));
            }
            exact_area += (i == 0 ? 1 : -1) * bulged_area(*fitted);
        }
        const double bay = std::numbers::pi * 100 * 100 / 4;
        const double expected = 400 * 300 - bay - std::numbers::pi * 30 * 30;
        QVERIFY2(std::abs(exact_area - expected) < 1e-6 * expected, qPrintable(QString::number(exact_area - expected)));
    }

    // What follows a spline or an ellipse keeps its traced outline.
    void curves_are_not_fitted()
    {
        Document d;
        d.add_ellipse({50, 50}, {40, 0}, 0.5);
        const QRectF searched(0, 0, 100, 100);
        const auto found = find_region(outline_paths(d), {50, 50}, searched, FINE_PIXELS);
        QVERIFY(found);
        std::vector<BoundaryPiece> pieces = boundary_pieces(*d.modelspace().entities().front());
        QVERIFY(!pieces.empty());
        QVERIFY(!fit_contour(found->front(), pieces, 2.5 * pixel_mapping(searched, FINE_PIXELS).pixel_size()));
    }

    void outlines_leave_hidden_layers_and_other_kinds()
    {
        Document d;
        d.add_line({0, 0}, {1, 1});
        d.add_text("x", {0, 0});
        d.add_point({2, 2});
        d.add_circle({5, 5}, 1);
        dxf::Entity* layer = d.dxf_doc().layers()->get("0");
        QVERIFY(layer);
        QCOMPARE(boundary_outlines(d.modelspace()).size(), std::size_t(2));
        layer->set_int(62, -7);
        QCOMPARE(boundary_outlines(d.modelspace()).size(), std::size_t(0));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestRegions)

}  // namespace test_regions

#include "test_regions.moc"
