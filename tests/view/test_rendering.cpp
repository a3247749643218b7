/*
 * Tests of how the canvas turns DXF entities into graphics items and paints them. Each test builds
 * entities in a fresh document's modelspace or blocks, hands them to a CanvasScene through s.add
 * or through the document's signals, and then checks the items' geometry, pens, brushes,
 * visibility, stacking and rendered pixels. Styles are resolved when an item is built, on
 * document_loaded, and on update_styles. So a test that edits an entity after adding it must emit
 * entity_modified or restyle before it checks anything. The cases cover arcs and bulges, solids,
 * inserts and shared block content, colours, lineweights and linetypes, hatches, layer states,
 * repainting, paint order, reloads, previews and outlines.
 */
#include "core/document.h"
#include "core/support_env.h"
#include "support_hatch.h"
#include "view/canvas.h"
#include "view/support_scene.h"
#include "view/entity_items.h"
#include "view/entity_layer.h"
#include "view/entity_style.h"
#include "view/theme.h"

#include "dxf/entities.h"
#include "dxf/hatch_lines.h"
#include "dxf/structure.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace test_rendering {

using namespace korvel;
using test::add_hatch;
using test::square;

namespace {

// Compares two points by their distance, so the tolerance is a radius around b and not a limit on
// each coordinate.
bool near(QPointF a, QPointF b, double tol = 1e-6) { return QLineF(a, b).length() < tol; }

// Every point in these tests lies in the z = 0 plane.
dxf::Vec3 v(double x, double y) { return {x, y, 0}; }

// A POLYLINE through the points, its first segment bulged.
dxf::Entity* heavy_polyline(dxf::Drawing& d, const std::vector<QPointF>& points, double first_bulge)
{
    // Builds the polyline as separate VERTEX children, the form s.add receives here in place of an
    // LWPOLYLINE.
    dxf::Entity* pl = d.new_entity("POLYLINE");
    for (std::size_t i = 0; i < points.size(); ++i) {
        dxf::Entity* vertex = d.new_entity("VERTEX");
        // Assigning the whole tag list replaces any tags the new vertex had. Groups 10/20/30 give
        // the position and 42 gives the bulge. Only vertex 0 gets first_bulge, so with two points
        // the single segment is the one that bulges.
        vertex->tags() = {dxf::Tag::make_str(100, "AcDbVertex"), dxf::Tag::make_real(10, points[i].x()),
                          dxf::Tag::make_real(20, points[i].y()), dxf::Tag::make_real(30, 0),
                          dxf::Tag::make_real(42, i == 0 ? first_bulge : 0.0)};
        pl->children().push_back(vertex);
    }
    return pl;
}

using Scene = CanvasScene;

}  // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data supplies the rows for
// the slot of the same name, which reads them with QFETCH.
class TestRendering : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test function and before any scene is built.
    void initTestCase() { test::use_private_settings(); }
    // Runs before every test function. Colours and theme_switch_restyles change the theme, and
    // other tests expect black pens, so the light theme is set again each time.
    void init() { theme::set_current("light"); }

    // Curves cut into segments by their size on screen and pens of a few pixels stroked plainly
    // draw what the engine draws from the item's own path and pen, to a fraction of a pixel.
    void strokes_look_as_the_engine_draws_them_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("width");
        // 4 shapes × 3 sizes × 3 pen widths make 36 rows. Width 0 on a cosmetic pen draws a
        // one-pixel hairline.
        for (const char* type : {"circle", "arc", "bulge", "rectangle"})
            for (double size : {3.0, 40.0, 400.0})
                for (double width : {0.0, 1.9, 2.6})
                    QTest::addRow("%s %g px, pen %g", type, size, width) << QString(type) << size << width;
    }
    void strokes_look_as_the_engine_draws_them()
    {
        QFETCH(QString, type);
        QFETCH(double, size);
        QFETCH(double, width);
        // Half the size, so each shape spans about size pixels on the image.
        const double r = size / 2;
        std::unique_ptr<QGraphicsItem> item;
        QPainterPath reference;
        if (type == "circle") {
            // The circle goes through EllipseItem, while the other shapes go through PathItem with
            // the very path used as reference.
            item = std::make_unique<EllipseItem>(-r, -r, 2 * r, 2 * r);
            reference.addEllipse(QRectF(-r, -r, 2 * r, 2 * r));
        } else {
            // An arc of radius r about the origin from 20° to 250°, so the painted arc is not a
            // symmetric half or quarter.
            if (type == "arc") reference = arc_path(QPointF(0, 0), r, 20, 250);
            if (type == "bulge") {
                reference.moveTo(-r, 0);
                // The bulged segment ends in a straight line, so the round join between the curve
                // and the line is painted too.
                bulge_arc_to(reference, QPointF(-r, 0), QPointF(r, 0), 0.7);
                reference.lineTo(r, r * 0.8);
            }
            if (type == "rectangle") reference.addRect(QRectF(-r, -r * 0.6, 2 * r, 1.2 * r));
            item = std::make_unique<PathItem>(reference);
        }
        QPen pen(QColor(20, 40, 200), width);
        // A cosmetic pen keeps its width in device pixels whatever the painter transform. The
        // round caps and joins are what the reference painting also uses.
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        // Both item kinds are reached through QAbstractGraphicsShapeItem to receive the same pen.
        static_cast<QAbstractGraphicsShapeItem*>(item.get())->setPen(pen);

        // 20 pixels of margin on each side keep the widest pen and its caps inside the image.
        const int side = int(size) + 40;
        auto image = [&](const std::function<void(QPainter&)>& draw) {
            QImage im(side, side, QImage::Format_ARGB32_Premultiplied);
            im.fill(Qt::white);
            QPainter p(&im);
            p.setRenderHint(QPainter::Antialiasing);
            // The fractional offset keeps edges off pixel boundaries, the same way in both images,
            // so antialiasing is compared at sub-pixel positions.
            p.translate(side / 2.0 + 0.3, side / 2.0 + 0.2);
            draw(p);
            return im;
        };
        const QImage drawn = image([&](QPainter& p) {
            QStyleOptionGraphicsItem option;
            // The item paints itself with a default style option and no widget, as the canvas
            // would ask it.
            item->paint(&p, &option, nullptr);
        });
        const QImage expected = image([&](QPainter& p) {
            p.setPen(pen);
            // The reference is QPainter's own stroke of the ideal path with the same pen.
            p.drawPath(reference);
        });
        // The darkness of each image, and where they differ by more than a faint edge.
        double ink_drawn = 0, ink_expected = 0;
        int differing = 0, inked = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Ink is 255 minus the red channel. The pen's red is 20, so a fully covered pixel
                // counts 235 and white counts 0.
                const int a = 255 - qRed(drawn.pixel(x, y)), b = 255 - qRed(expected.pixel(x, y));
                ink_drawn += a, ink_expected += b;
                // inked counts the pixels the reference touches at all. differing counts pixels
                // whose ink differs by more than half the range.
                inked += b > 0;
                differing += std::abs(a - b) > 128;
            }
        // Without this check, an empty reference would make both later bounds pass trivially.
        QVERIFY(inked > 0);
        // Square corners of a thick pen add up to a pixel's ink or two on a shape of a few pixels.
        QVERIFY2(std::abs(ink_drawn - ink_expected) <= 0.05 * ink_expected + 255 * 2,
                 qPrintable(QString("%1 %2").arg(ink_drawn).arg(ink_expected)));
        // Mismatches may be at most 4 % of the inked pixels, and never fewer than 2. For example,
        // 500 inked pixels allow 20 differing ones.
        QVERIFY2(differing <= std::max(2, inked / 25), qPrintable(QString("%1 of %2").arg(differing).arg(inked)));
    }

    // Each row gives the angles as stored, the swept angle expected, and the angle at the arc's
    // mid-length. 350° to 10° crosses zero for a 20° span centred on 0°. Equal angles make a full
    // circle whose middle is 30 + 180 = 210°. An end of −90° is the same as 270°, so 90° to −90°
    // sweeps 180° through 180°.
    void arc_spans_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("middle");
        QTest::newRow("through zero") << 350.0 << 10.0 << 20.0 << 0.0;
        QTest::newRow("equal angles: full circle") << 30.0 << 30.0 << 360.0 << 210.0;
        QTest::newRow("quarter") << 0.0 << 90.0 << 90.0 << 45.0;
        QTest::newRow("negative end") << 90.0 << -90.0 << 180.0 << 180.0;
    }
    void arc_spans()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, span);
        QFETCH(double, middle);
        Scene s;
        // s.add returns the entity it was given, so it can be created and added in one expression.
        // The arc has centre (5, 5) and radius 10.
        dxf::Entity* arc = s.add(dxf::add_arc(s.msp(), v(5, 5), 10, start, end));
        auto* item = s.item_as<PathItem>(arc);
        QVERIFY(item);
        const QPainterPath p = item->path();
        // The arc length from the span. A quarter gives 2π·10·90/360 = 5π ≈ 15.71. The path may
        // deviate by 0.5 % of it.
        const double expected = 2 * std::numbers::pi * 10 * span / 360;
        QVERIFY2(std::abs(p.length() - expected) < 0.005 * expected, qPrintable(QString("%1 %2").arg(p.length()).arg(expected)));
        const double m = middle * std::numbers::pi / 180;
        // The point at half the path's length must lie at the middle angle, which shows that the
        // sweep goes counter-clockwise from the start and is not the complementary arc.
        QVERIFY2(near(p.pointAtPercent(0.5), QPointF(5 + 10 * std::cos(m), 5 + 10 * std::sin(m)), 0.1), qPrintable(QString("%1 %2").arg(p.pointAtPercent(0.5).x()).arg(p.pointAtPercent(0.5).y())));
        const double a = start * std::numbers::pi / 180;
        // The path starts exactly at the start angle, not at the end angle.
        QVERIFY(near(p.pointAtPercent(0), QPointF(5 + 10 * std::cos(a), 5 + 10 * std::sin(a)), 1e-6));
    }

    // Each row runs for both the lightweight and the heavy polyline. A bulge of ±1 between (0, 0)
    // and (2, 0) is a half circle of radius 1 about (1, 0), so its middle lies at y = ∓1. Bulge 0
    // leaves a straight segment through (1, 0).
    void bulges_data()
    {
        QTest::addColumn<bool>("heavy");
        QTest::addColumn<double>("bulge");
        QTest::addColumn<QPointF>("middle");
        for (bool heavy : {false, true}) {
            const char* kind = heavy ? "POLYLINE" : "LWPOLYLINE";
            QTest::addRow("%s: bulge 1 turns clockwise below", kind) << heavy << 1.0 << QPointF(1, -1);
            QTest::addRow("%s: bulge -1 passes above", kind) << heavy << -1.0 << QPointF(1, 1);
            QTest::addRow("%s: straight", kind) << heavy << 0.0 << QPointF(1, 0);
        }
    }
    void bulges()
    {
        QFETCH(bool, heavy);
        QFETCH(double, bulge);
        QFETCH(QPointF, middle);
        Scene s;
        // The heavy form carries the bulge in group 42 of its first vertex. The lightweight form
        // carries it in the fifth number of the first point.
        dxf::Entity* pl = s.add(heavy ? heavy_polyline(s.doc.dxf_doc(), {{0, 0}, {2, 0}}, bulge)
                                      : dxf::add_lwpolyline(s.msp(), {{0, 0, 0, 0, bulge}, {2, 0}}));
        const QPainterPath p = s.item_as<PathItem>(pl)->path();
        QVERIFY2(near(p.pointAtPercent(0.5), middle, 1e-3), qPrintable(QString("%1,%2")
                                                                         .arg(p.pointAtPercent(0.5).x())
                                                                         .arg(p.pointAtPercent(0.5).y())));
        // An open polyline ends on its last vertex and adds no closing segment.
        QVERIFY(near(p.pointAtPercent(1), QPointF(2, 0)));
    }

    // The bulge stored on the last vertex shapes the closing segment from (2, 0) back to (0, 0),
    // because no segment follows that vertex otherwise.
    void closed_polyline_closes_with_the_last_bulge()
    {
        Scene s;
        dxf::Entity* pl = s.add(dxf::add_lwpolyline(s.msp(), {{0, 0}, {2, 0, 0, 0, 1}}, true));
        const QRectF box = s.item_as<PathItem>(pl)->path().boundingRect();
        // The closing arc from (2, 0) back to (0, 0) counter-clockwise bulges upwards to y = 1.
        QVERIFY(std::abs(box.bottom() - 1) < 1e-3);
        // The straight first segment keeps the lowest y at 0, so only the closing arc leaves the x
        // axis.
        QVERIFY(std::abs(box.top()) < 1e-9);
    }

    // DXF SOLID corners are drawn in the order 1-2-4-3, so the third and fourth points given here
    // are the far corners taken in crossed order.
    void solids_data()
    {
        QTest::addColumn<QPointF>("p3");
        QTest::addColumn<QPointF>("p4");
        QTest::addColumn<int>("corners");
        QTest::newRow("quadrilateral in 1-2-4-3 order") << QPointF(0, 5) << QPointF(5, 5) << 4;
        QTest::newRow("third and fourth equal: triangle") << QPointF(2, 5) << QPointF(2, 5) << 3;
        QTest::newRow("degenerate") << QPointF(0, 0) << QPointF(0, 0) << 0;
    }
    void solids()
    {
        QFETCH(QPointF, p3);
        QFETCH(QPointF, p4);
        QFETCH(int, corners);
        Scene s;
        // For the degenerate row the second corner collapses onto the first as well, so all four
        // corners sit at the origin.
        const bool degenerate = corners == 0;
        dxf::Entity* e = dxf::add_solid(s.msp(), v(0, 0), degenerate ? v(0, 0) : v(5, 0), v(p3.x(), p3.y()),
                                        v(p4.x(), p4.y()));
        e->set_color(1);
        s.add(e);
        auto* item = s.item_as<PathItem>(e);
        QVERIFY(item);
        const QPolygonF poly = item->path().toFillPolygon();
        // toFillPolygon repeats the first point to close the outline, so n corners give n + 1
        // points. An empty path gives none.
        QCOMPARE(int(poly.size()), corners ? corners + 1 : 0);
        if (corners == 4) {
            // Groups 10, 11, 13, 12: the outline does not cross itself.
            QCOMPARE(poly[2], QPointF(5, 5));
            QCOMPARE(poly[3], QPointF(0, 5));
        }
        // ACI 1 resolves to pure red, and it goes to the brush because a solid is filled.
        QCOMPARE(item->brush().color(), QColor(Qt::red));
    }

    // A 3DSOLID gets no item. The two canvas maps must still be the same size, so no
    // half-registered entry is left behind.
    void types_not_drawn_and_missing_blocks()
    {
        Scene s;
        dxf::Entity* solid = s.doc.dxf_doc().new_entity("3DSOLID");
        s.msp().attach(solid);
        s.add(solid);
        QVERIFY(!s.item(solid));
        QVERIFY(s.canvas.items_map.size() == s.canvas.entity_from_item.size());

        // An insert whose block does not exist still gets an empty group at its insertion point
        // rather than no item.
        dxf::Entity* ref = s.add(dxf::add_blockref(s.msp(), "NO_SUCH_BLOCK", v(3, 4)));
        auto* group = s.item_as<GroupItem>(ref);
        QVERIFY(group);
        QVERIFY(group->content().empty());
        QCOMPARE(group->pos(), QPointF(3, 4));
    }

    // Block A holds a reference to B and B holds one to A, so expanding either never ends. The
    // insert of A gets no item.
    void block_recursion_fails_cleanly()
    {
        Scene s;
        dxf::Layout& a = dxf::new_block(s.doc.dxf_doc(), "A");
        dxf::Layout& b = dxf::new_block(s.doc.dxf_doc(), "B");
        dxf::add_line(a, v(0, 0), v(1, 1));
        dxf::add_blockref(a, "B", v(1, 0));
        dxf::add_blockref(b, "A", v(0, 1));
        dxf::Entity* ref = s.add(dxf::add_blockref(s.msp(), "A", v(0, 0)));
        QVERIFY(!s.item(ref));
        // The canvas goes on: a later entity is drawn.
        dxf::Entity* line = s.add(dxf::add_line(s.msp(), v(0, 0), v(1, 0)));
        QVERIFY(s.item(line));
    }

    // The block's base point is (1, 0). It is inserted at (10, 10), scaled by 2 in x and y, and
    // rotated 90°.
    void insertion_places_and_styles_its_content()
    {
        Scene s;
        dxf::Layout& blk = dxf::new_block(s.doc.dxf_doc(), "B", v(1, 0));
        dxf::Entity* red = dxf::add_line(blk, v(1, 0), v(2, 0));
        // Colour 1 is explicit, colour 0 is BYBLOCK, and the text has colour 2. The loop below
        // expects all three in the reference's colour 5.
        red->set_color(1);
        dxf::Entity* byblock = dxf::add_line(blk, v(1, 0), v(1, 1));
        byblock->set_color(0);
        dxf::Entity* text = dxf::add_text(blk, "x", v(0, 0), 1.0);
        text->set_color(2);
        dxf::Entity* ref = dxf::add_blockref(s.msp(), "B", v(10, 10), 2.0, 2.0, 90.0);
        ref->set_color(5);
        s.add(ref);
        auto* group = s.item_as<GroupItem>(ref);
        QVERIFY(group);
        QCOMPARE(group->content().size(), std::size_t(3));
        const QColor blue = theme::aci_to_qcolor(5);
        for (const auto& child : group->content()) {
            if (auto* l = dynamic_cast<LineItem*>(child.get())) QCOMPARE(l->pen().color(), blue);
            else QCOMPARE(dynamic_cast<TextItem*>(child.get())->color(), blue);
        }
        // Base point (1, 0) at the insertion point; the block's x axis scaled 2 and turned to y.
        auto* first = dynamic_cast<LineItem*>(group->content().front().get());
        // Child items sit in content shared under the group, so their own placement is composed
        // with the group's scene transform.
        const QTransform to_scene = GroupItem::content_transform(first) * group->sceneTransform();
        QVERIFY(near(to_scene.map(first->line().p1()), QPointF(10, 10)));
        QVERIFY(near(to_scene.map(first->line().p2()), QPointF(10, 12)));
        QVERIFY(group->sceneBoundingRect().contains(QPointF(10, 11)));
        // Picked on what it draws, not anywhere in its box.
        const QPainterPath shape = group->sceneTransform().map(group->shape());
        // The first rectangle straddles the vertical stroke at x = 10. The second lies inside the
        // group's box but touches no stroke.
        QVERIFY(shape.intersects(QRectF(9.95, 10.9, 0.1, 0.2)));
        QVERIFY(!shape.intersects(QRectF(8.5, 10.5, 0.2, 0.2)));
        // And painted in blue.
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // The scene rectangle (9, 9, 2, 4) is stretched onto 100 × 100 pixels, 50 per unit
            // across and 25 per unit down.
            s.canvas.scene->render(&painter, QRectF(0, 0, 100, 100), QRectF(9, 9, 2, 4));
        }
        int blue_pixels = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) blue_pixels += image.pixelColor(x, y) == blue;
        QVERIFY(blue_pixels > 20);

        // The outline of an insert is returned as an optional path, and this one reaches the point
        // (9, 11).
        const auto outline = s.canvas.boundary_path(ref);
        QVERIFY(outline);
        QVERIFY(outline->boundingRect().contains(QPointF(9, 11)));
    }

    // 256 is BYLAYER. A negative layer colour marks the layer off, and its absolute value, here 3,
    // stays its colour. ACI 7 resolves to black in the light theme and #c8c8c8 in the dark one,
    // whether it comes from the layer or from the entity.
    void colours_data()
    {
        QTest::addColumn<int>("entity_aci");
        QTest::addColumn<int>("layer_aci");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("bylayer red") << 256 << 1 << "light" << QColor(Qt::red);
        QTest::newRow("bylayer 7 light") << 256 << 7 << "light" << QColor(Qt::black);
        QTest::newRow("bylayer 7 dark") << 256 << 7 << "dark" << QColor("#c8c8c8");
        QTest::newRow("explicit 7 dark") << 7 << 1 << "dark" << QColor("#c8c8c8");
        QTest::newRow("explicit 5 over red layer") << 5 << 1 << "light" << theme::aci_to_qcolor(5);
        QTest::newRow("layer off keeps its colour") << 256 << -3 << "light" << theme::aci_to_qcolor(3);
    }
    void colours()
    {
        QFETCH(int, entity_aci);
        QFETCH(int, layer_aci);
        QFETCH(QString, theme);
        QFETCH(QColor, expected);
        // The theme is set before the scene is built, so the items take it when they are created.
        theme::set_current(theme);
        Scene s;
        s.layer("L", layer_aci);
        dxf::Entity* line = dxf::add_line(s.msp(), v(0, 0), v(1, 0));
        line->set_layer("L");
        line->set_color(entity_aci);
        s.add(line);
        // The canvas's own colour resolution and the built item's pen must agree.
        QCOMPARE(s.canvas.get_entity_color(line), expected);
        QCOMPARE(s.item_as<LineItem>(line)->pen().color(), expected);
    }

    void theme_switch_restyles()
    {
        Scene s;
        dxf::Entity* line = s.add(dxf::add_line(s.msp(), v(0, 0), v(1, 0)));
        QCOMPARE(s.item_as<LineItem>(line)->pen().color(), QColor(Qt::black));
        // set_theme alone leaves existing pens as they are. The restyle that follows is what
        // recolours them.
        s.canvas.set_theme("dark");
        s.canvas.update_styles();
        QCOMPARE(s.item_as<LineItem>(line)->pen().color(), QColor("#c8c8c8"));
    }

    // Lineweights are in hundredths of a millimetre. −1 means BYLAYER, −2 BYBLOCK and −3 the
    // default. A weight becomes mm × 96 / 25.4 pixels, so 50 gives 0.5 mm ≈ 1.89 px. BYBLOCK
    // outside a block, and a default on a default layer, give width 0, the one-pixel hairline.
    void lineweights_data()
    {
        QTest::addColumn<int>("entity_lw");
        QTest::addColumn<int>("layer_lw");
        QTest::addColumn<double>("width");
        QTest::newRow("default on layer 50") << -3 << 50 << 0.5 * 96 / 25.4;
        QTest::newRow("bylayer on layer 50") << -1 << 50 << 0.5 * 96 / 25.4;
        QTest::newRow("byblock stays one pixel") << -2 << 50 << 0.0;
        QTest::newRow("explicit 35") << 35 << 50 << 0.35 * 96 / 25.4;
        QTest::newRow("default layer default") << -3 << -3 << 0.0;
    }
    void lineweights()
    {
        QFETCH(int, entity_lw);
        QFETCH(int, layer_lw);
        QFETCH(double, width);
        Scene s;
        // Layer L has colour 7 and the row's lineweight.
        s.layer("L", 7, layer_lw);
        dxf::Entity* line = dxf::add_line(s.msp(), v(0, 0), v(1, 0));
        line->set_layer("L");
        line->set_lineweight(entity_lw);
        s.add(line);
        const QPen pen = s.item_as<LineItem>(line)->pen();
        // The pen is cosmetic, so the resolved pixel width holds at every zoom.
        QVERIFY(pen.isCosmetic());
        QVERIFY2(std::abs(pen.widthF() - width) < 1e-9, qPrintable(QString::number(pen.widthF())));
        QCOMPARE(pen.capStyle(), Qt::RoundCap);
    }

    void linetypes_reach_the_pen()
    {
        Scene s;
        dxf::Entity* layer = s.layer("AXES", 1);
        // Group 6 of the layer record names its linetype. The line has no linetype of its own, so
        // CENTER must come through the layer.
        layer->set_str(6, "CENTER", "AcDbLayerTableRecord");
        dxf::Entity* line = dxf::add_line(s.msp(), v(0, 0), v(1, 0));
        line->set_layer("AXES");
        s.add(line);
        const QPen pen = s.item_as<LineItem>(line)->pen();
        QCOMPARE(pen.style(), Qt::CustomDashLine);
        // The CENTER linetype turns into a custom dash pattern of four entries.
        QCOMPARE(pen.dashPattern().size(), 4);
    }

    // A drawing styled in one go (a load, a restyle) shares pens between alike entities only:
    // each item has the pen its entity alone resolves to.
    void whole_drawing_styles_match_single_ones()
    {
        // Layer A is dashed with weight 50, and layer B is plain with the same colour and weight.
        Scene s;
        s.layer("A", 1, 50)->set_str(6, "DASHED", "AcDbLayerTableRecord");
        s.layer("B", 1, 50);
        std::vector<dxf::Entity*> lines;
        for (int i = 0; i < 6; ++i) lines.push_back(dxf::add_line(s.msp(), v(0, i), v(10, i)));
        lines[0]->set_layer("A");
        lines[1]->set_layer("B");
        lines[2]->set_layer("A");
        lines[2]->set_linetype("CENTER");
        lines[3]->set_layer("A");
        lines[3]->set_lineweight(25);
        lines[4]->set_layer("B");
        lines[4]->set_color(3);
        lines[5]->set_layer("A");
        auto check = [&] {
            for (dxf::Entity* e : lines) {
                // The reference pen is resolved for the entity alone, with default style options.
                const QPen alone = entity_pen(*e, get_entity_color(*e), StyleOptions{});
                QCOMPARE(s.item_as<LineItem>(e)->pen(), alone);
            }
        };
        // document_loaded styles the whole drawing in one pass. The same check runs again after
        // update_styles.
        emit s.doc.document_loaded();
        check();
        QVERIFY(s.item_as<LineItem>(lines[0])->pen() != s.item_as<LineItem>(lines[1])->pen());
        QVERIFY(s.item_as<LineItem>(lines[0])->pen() != s.item_as<LineItem>(lines[2])->pen());
        QVERIFY(s.item_as<LineItem>(lines[0])->pen() != s.item_as<LineItem>(lines[3])->pen());
        QCOMPARE(s.item_as<LineItem>(lines[0])->pen(), s.item_as<LineItem>(lines[5])->pen());
        s.canvas.update_styles();
        check();
    }

    void export_widths_and_back()
    {
        Scene s;
        dxf::Entity* thin = dxf::add_line(s.msp(), v(0, 0), v(1, 0));
        dxf::Entity* wide = dxf::add_line(s.msp(), v(0, 0), v(1, 0));
        wide->set_lineweight(35);
        s.add(thin);
        s.add(wide);
        // At 10 px per mm, weight 35 gives 0.35 × 10 = 3.5 px, while the line with no weight takes
        // the 2.0 given as the first argument.
        s.canvas.update_styles(2.0, 10.0);
        QCOMPARE(s.item_as<LineItem>(thin)->pen().widthF(), 2.0);
        QVERIFY(std::abs(s.item_as<LineItem>(wide)->pen().widthF() - 3.5) < 1e-9);
        // Without arguments, update_styles goes back to the screen scale and the hairline default.
        s.canvas.update_styles();
        QCOMPARE(s.canvas.lineweight_px_per_mm, Canvas::SCREEN_PX_PER_MM);
        QCOMPARE(s.item_as<LineItem>(thin)->pen().widthF(), 0.0);
        QVERIFY(std::abs(s.item_as<LineItem>(wide)->pen().widthF() - 0.35 * 96 / 25.4) < 1e-9);
    }

    void hatches_data()
    {
        QTest::addColumn<bool>("solid");
        QTest::newRow("solid") << true;
        QTest::newRow("pattern") << false;
    }
    void hatches()
    {
        QFETCH(bool, solid);
        Scene s;
        // add_hatch builds a hatch over a 10 × 10 boundary with an island around (5, 5), either
        // solid or patterned.
        dxf::Entity* h = s.add(add_hatch(s.msp(), solid));
        auto* item = s.item_as<HatchItem>(h);
        QVERIFY(item);
        const QColor green = theme::aci_to_qcolor(3);
        // The outline pen is fully transparent, so only the fill or the pattern shows.
        QCOMPARE(item->pen().color().alpha(), 0);
        // With odd-even filling, the island inside the boundary becomes a hole.
        QCOMPARE(item->path().fillRule(), Qt::OddEvenFill);
        // The island is a hole of the boundary.
        QVERIFY(item->path().contains(QPointF(1, 1)));
        QVERIFY(!item->path().contains(QPointF(5, 5)));
        // ... but a click in it hits the hatch.
        QVERIFY(item->shape().contains(QPointF(5, 5)));
        // On screen: the island is empty, the rest filled or lined in the hatch's colour.
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // 10 × 10 units map onto 100 × 100 pixels. The island from 4 to 6 falls on pixels 40
            // to 60, and the check uses 41 to 59 to allow for its edge pixels.
            s.canvas.scene->render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 10, 10));
        }
        QCOMPARE(image.pixelColor(50, 50), QColor(Qt::white));
        int inked = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white)) {
                    ++inked;
                    QVERIFY(!(x > 41 && x < 59 && y > 41 && y < 59));
                }
        // A solid fill must ink over 9000 of the 10000 pixels, because the island takes about 400.
        // Pattern lines need only exceed 300.
        QVERIFY(inked > (solid ? 9000 : 300));
        if (solid) {
            QCOMPARE(image.pixelColor(10, 10), green);
            QCOMPARE(item->brush().color(), green);
            QVERIFY(item->pattern_path().isEmpty());
            return;
        }
        // A patterned hatch has no brush. Its lines are drawn with a separate cosmetic pen in the
        // hatch's colour.
        QCOMPARE(item->brush().style(), Qt::NoBrush);
        QCOMPARE(item->pattern_pen().color(), green);
        QVERIFY(item->pattern_pen().isCosmetic());
        const QPainterPath pattern = item->pattern_path();
        QVERIFY(pattern.elementCount() > 10);
        for (int i = 0; i < pattern.elementCount(); ++i) {
            const QPointF p = pattern.elementAt(i);
            // Every pattern line is clipped to the boundary's 0 to 10 square, within 1e-6.
            QVERIFY(p.x() > -1e-6 && p.x() < 10 + 1e-6 && p.y() > -1e-6 && p.y() < 10 + 1e-6);
            // No pattern line starts or ends strictly inside the island.
            QVERIFY(!(p.x() > 4 + 1e-6 && p.x() < 6 - 1e-6 && p.y() > 4 + 1e-6 && p.y() < 6 - 1e-6));
        }
    }

    void pattern_is_capped()
    {
        Scene s;
        // ANSI31 at scale 0.001 over a 100-unit square: far more than 20000 lines.
        dxf::Entity* h = s.add(add_hatch(s.msp(), false, 0.001, {square(0, 0, 100)}));
        auto* item = s.item_as<HatchItem>(h);
        QVERIFY(item);
        // Each pattern line adds a move and a line element, so the 20000-line cap gives 40000
        // elements. A cap of 7 gives 14.
        QCOMPARE(item->pattern_path().elementCount(), 2 * 20000);
        QCOMPARE(hatch_pattern_path(*h, 7).elementCount(), 14);
    }

    void emphasis_veil()
    {
        Scene s;
        dxf::Entity* h = s.add(add_hatch(s.msp(), false));
        auto* item = s.item_as<HatchItem>(h);
        // The emphasis set on an item lasts only until the next restyle clears it.
        item->set_emphasis(QColor(Qt::blue));
        QCOMPARE(item->emphasis(), std::optional<QColor>(QColor(Qt::blue)));
        s.canvas.update_styles();
        QVERIFY(!item->emphasis());
    }

    void layer_states()
    {
        Scene s;
        dxf::Entity* layer = s.layer("L", 1);
        dxf::Entity* line = dxf::add_line(s.msp(), v(0, 0), v(1, 0));
        line->set_layer("L");
        s.add(line);
        QVERIFY(s.item(line)->isVisible());
        // A negative group 62 turns the layer off, and update_layer_states hides its entities.
        layer->set_int(62, -1, "AcDbLayerTableRecord");
        s.canvas.update_layer_states();
        QVERIFY(!s.item(line)->isVisible());
        layer->set_int(62, 1, "AcDbLayerTableRecord");
        // Flag 4 of group 70 locks the layer. The entity is shown again but loses
        // ItemIsSelectable.
        layer->set_int(70, 4, "AcDbLayerTableRecord");
        s.canvas.update_layer_states();
        QVERIFY(s.item(line)->isVisible());
        QVERIFY(!(s.item(line)->flags() & QGraphicsItem::ItemIsSelectable));
        // A locked entity is not picked by a click selection.
        s.item(line)->setSelected(true);
        // Qt ignores setSelected on an item that is not selectable, so a locked entity stays
        // unselected.
        QVERIFY(!s.item(line)->isSelected());
    }

    // Entity items are painted by the canvas rather than by Qt: a change of colour, of
    // visibility or of selection still repaints the item's place on screen.
    void changes_repaint_the_item()
    {
        Scene s;
        // The canvas must be shown and exposed before the viewport receives any paint events.
        s.canvas.resize(400, 300);
        s.canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.canvas));
        dxf::Entity* layer = s.layer("L", 1);
        dxf::Entity* line = dxf::add_line(s.msp(), v(0, 0), v(10, 0));
        line->set_layer("L");
        s.add(line);
        s.canvas.centerOn(5, 0);
        QCoreApplication::processEvents();
        // Gathers the region of every paint event on the viewport. Returning false lets each paint
        // go on as usual.
        struct Recorder : QObject {
            QRegion painted;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
                return false;
            }
        } recorder;
        s.canvas.viewport()->installEventFilter(&recorder);
        // The viewport pixel at the middle of the line, the one each change must repaint.
        const QPoint middle = s.canvas.mapFromScene(QPointF(5, 0));
        // Pending events are flushed first, so earlier paints are not counted. After the change, a
        // 50 ms wait lets the queued update arrive.
        auto repainted = [&](const std::function<void()>& change) {
            QCoreApplication::processEvents();
            recorder.painted = QRegion();
            change();
            QTest::qWait(50);
            return recorder.painted.contains(middle);
        };
        QVERIFY(repainted([&] { s.item_as<LineItem>(line)->setPen(QPen(Qt::green)); }));
        QVERIFY(repainted([&] { s.item(line)->setSelected(true); }));
        QVERIFY(repainted([&] {
            layer->set_int(62, -1, "AcDbLayerTableRecord");
            s.canvas.update_layer_states();
        }));
        QVERIFY(repainted([&] {
            layer->set_int(62, 1, "AcDbLayerTableRecord");
            s.canvas.update_layer_states();
        }));
        QVERIFY(repainted([&] { s.canvas.update_styles(); }));
        // Removing and re-adding the entity through the document's signals must also repaint its
        // place.
        QVERIFY(repainted([&] { emit s.doc.entity_removed(line); }));
        QVERIFY(repainted([&] { emit s.doc.entity_added(line); }));
        // And what is repainted shows the change.
        s.item_as<LineItem>(line)->setPen(QPen(Qt::green, 3));
        // A 3-pixel pen makes the middle pixel fully green, not a blend with the background.
        QCOMPARE(s.canvas.grab().toImage().pixelColor(middle), QColor(Qt::green));
        // The filter is removed before the recorder on the stack goes out of scope.
        s.canvas.viewport()->removeEventFilter(&recorder);
    }

    // The canvas paints entities in the drawing's order, a rebuilt one on top, hidden ones not at all.
    void paint_order_and_hidden_items()
    {
        Scene s;
        // The red horizontal line and the blue vertical one cross at (5, 5), which is pixel (50,
        // 50) in the render below.
        dxf::Entity* under = s.add(dxf::add_line(s.msp(), v(0, 5), v(10, 5)));
        dxf::Entity* over = s.add(dxf::add_line(s.msp(), v(5, 0), v(5, 10)));
        under->set_color(1);
        over->set_color(5);
        // Colours set after s.add reach the items only through entity_modified. Each rebuilt item
        // is stacked on top, so after these two signals the blue line covers the crossing.
        emit s.doc.entity_modified(under);
        emit s.doc.entity_modified(over);
        auto centre = [&] {
            QImage image(100, 100, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            // Without antialiasing the centre pixel takes an exact colour, not a blend.
            painter.setRenderHint(QPainter::Antialiasing, false);
            s.canvas.scene->render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 10, 10));
            painter.end();
            return image.pixelColor(50, 50);
        };
        QCOMPARE(centre(), theme::aci_to_qcolor(5));
        emit s.doc.entity_modified(under);
        QCOMPARE(centre(), theme::aci_to_qcolor(1));
        // A hidden item is not painted, so the blue line beneath shows again.
        s.item(under)->setVisible(false);
        QCOMPARE(centre(), theme::aci_to_qcolor(5));
        emit s.doc.entity_removed(over);
        QCOMPARE(centre(), QColor(Qt::white));
    }

    // References of one block drawn alike hold one content; restyling one leaves the others.
    void references_share_their_block_content()
    {
        Scene s;
        dxf::Layout& blk = dxf::new_block(s.doc.dxf_doc(), "B", v(0, 0));
        dxf::add_line(blk, v(0, 0), v(1, 0));
        dxf::add_text(blk, "x", v(0, 0), 1.0);
        dxf::Entity* a = dxf::add_blockref(s.msp(), "B", v(0, 0), 1.0, 1.0, 0.0);
        dxf::Entity* b = dxf::add_blockref(s.msp(), "B", v(10, 0), 1.0, 1.0, 0.0);
        dxf::Entity* c = dxf::add_blockref(s.msp(), "B", v(20, 0), 1.0, 1.0, 0.0);
        // a and b share a colour, so the load gives them one content. c differs and gets content
        // of its own.
        a->set_color(5);
        b->set_color(5);
        c->set_color(1);
        emit s.doc.document_loaded();
        auto* ga = s.item_as<GroupItem>(a);
        auto* gb = s.item_as<GroupItem>(b);
        auto* gc = s.item_as<GroupItem>(c);
        QVERIFY(ga && gb && gc);
        QCOMPARE(ga->content().front().get(), gb->content().front().get());
        QVERIFY(ga->content().front().get() != gc->content().front().get());
        auto pen_of = [](GroupItem* g) { return dynamic_cast<LineItem*>(g->content().front().get())->pen().color(); };
        QCOMPARE(pen_of(gc), theme::aci_to_qcolor(1));
        // Each takes its own place.
        QVERIFY(gb->sceneBoundingRect().contains(QPointF(10.5, 0)));
        QVERIFY(!ga->sceneBoundingRect().contains(QPointF(10.5, 0)));

        // Restyling ga with c's style must not reach gb through their shared content. The text and
        // its placement stay as they were.
        apply_style(ga, *c, StyleOptions{});
        QCOMPARE(pen_of(ga), theme::aci_to_qcolor(1));
        QCOMPARE(pen_of(gb), theme::aci_to_qcolor(5));
        QCOMPARE(dynamic_cast<TextItem*>(gb->content().back().get())->color(), theme::aci_to_qcolor(5));
        QCOMPARE(dynamic_cast<TextItem*>(ga->content().back().get())->text(), QString("x"));
        QCOMPARE(ga->content().back()->transform(), gb->content().back()->transform());

    }

    void highlighting_one_reference_leaves_its_alikes()
    {
        Scene s;
        dxf::Layout& blk = dxf::new_block(s.doc.dxf_doc(), "B", v(0, 0));
        dxf::add_line(blk, v(0, 0), v(1, 0));
        dxf::Entity* a = dxf::add_blockref(s.msp(), "B", v(0, 0), 1.0, 1.0, 0.0);
        dxf::Entity* b = dxf::add_blockref(s.msp(), "B", v(10, 0), 1.0, 1.0, 0.0);
        emit s.doc.document_loaded();
        auto* ga = s.item_as<GroupItem>(a);
        auto* gb = s.item_as<GroupItem>(b);
        QCOMPARE(ga->content().front().get(), gb->content().front().get());
        auto pen_of = [](GroupItem* g) { return dynamic_cast<LineItem*>(g->content().front().get())->pen().color(); };
        const QColor normal = pen_of(gb);
        // Selection colours only the chosen reference, even though the two references share
        // content.
        ga->setSelected(true);
        QCOMPARE(pen_of(ga), theme::color("selection"));
        QCOMPARE(pen_of(gb), normal);
        ga->setSelected(false);
        QCOMPARE(pen_of(ga), normal);
    }

    void scene_follows_the_document()
    {
        Scene s;
        dxf::Entity* a = s.add(dxf::add_line(s.msp(), v(0, 0), v(10, 10)));
        dxf::Entity* b = s.add(dxf::add_line(s.msp(), v(0, 10), v(10, 0)));
        // Adding an entity that already has an item leaves the single item in place.
        s.add(a);   // announced twice: still one item
        QCOMPARE(s.canvas.items_map.size(), std::size_t(2));
        QCOMPARE(s.canvas.entity_from_item.at(s.item(a)), a);

        s.item(a)->setSelected(true);
        // Group 11 is the line's end point. entity_modified rebuilds the item, which must keep the
        // selection and leave the rebuilding flag cleared.
        a->set_point(11, v(20, 20));
        emit s.doc.entity_modified(a);
        QVERIFY(s.item(a)->isSelected());
        QVERIFY(!s.canvas.rebuilding);
        QCOMPARE(s.item_as<LineItem>(a)->line().p2(), QPointF(20, 20));
        // The rebuilt item is stacked above the unchanged one at their crossing.
        QCOMPARE(s.canvas.entities_at(QPointF(5, 5)), (std::vector<dxf::Entity*>{a, b}));

        emit s.doc.entity_removed(b);
        QVERIFY(!s.item(b));
        QCOMPARE(s.canvas.entity_from_item.size(), std::size_t(1));

        // Undoing the deletion brings the item back, on top.
        emit s.doc.entity_added(b);
        QVERIFY(s.item(b));
        QCOMPARE(s.canvas.entities_at(QPointF(5, 5)), (std::vector<dxf::Entity*>{b, a}));
    }

    void reload_rebuilds_the_scene()
    {
        QTemporaryDir dir;
        Scene s;
        dxf::add_line(s.msp(), v(0, 0), v(1000, 500));
        dxf::add_circle(s.msp(), v(5, 5), 2);
        // The file holds only the first two entities. The third line and the custom widths exist
        // only in the scene from before the reload.
        s.doc.save_dxf(dir.filePath("a.dxf"));
        s.add(dxf::add_line(s.msp(), v(0, 0), v(1, 1)));
        s.canvas.update_styles(1.0, 20.0);
        // Loading replaces the scene: only the file's two entities have items, and the lineweight
        // scale is back at the screen value.
        s.doc.load_dxf(dir.filePath("a.dxf"));
        QCOMPARE(s.canvas.items_map.size(), std::size_t(2));
        QCOMPARE(s.canvas.lineweight_px_per_mm, Canvas::SCREEN_PX_PER_MM);
        for (dxf::Entity* e : s.msp().entities()) QVERIFY(s.item(e));
        // The scene rectangle holds the drawing's extent.
        QVERIFY(s.canvas.scene->sceneRect().contains(QRectF(0, 0, 1000, 500)));
        // Entities added later beyond it make it grow.
        s.add(dxf::add_line(s.msp(), v(0, 0), v(-5000, 0)));
        QVERIFY(s.canvas.scene->sceneRect().contains(QPointF(-5000, 0)));
    }

    void previews()
    {
        Scene s;
        dxf::Layout& blk = dxf::new_block(s.doc.dxf_doc(), "P");
        dxf::add_line(blk, v(0, 0), v(1, 0));
        dxf::Entity* ref = dxf::add_blockref(s.msp(), "P", v(0, 0));
        QPen dashed(Qt::gray, 0, Qt::DashLine);
        dashed.setCosmetic(true);
        // The preview item is handed to the caller, who owns it. It is not selectable, and the
        // given pen replaces the content's own.
        std::unique_ptr<QGraphicsItem> item(s.canvas.create_preview_item(ref, dashed));
        QVERIFY(item);
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsSelectable));
        auto* group = dynamic_cast<GroupItem*>(item.get());
        QVERIFY(group);
        QCOMPARE(dynamic_cast<LineItem*>(group->content().front().get())->pen().style(), Qt::DashLine);
        // A null entity gives no preview item.
        QVERIFY(!s.canvas.create_preview_item(nullptr));
    }

    // The drawing of every entity type: everything drawable gets an item. With KORVEL_SCREENSHOTS
    // set to a folder, the canvas is also saved there in both themes.
    void every_entity_fixture()
    {
        Scene s;
        // KORVEL_SOURCE_DIR is the source tree's path, so the fixture is read from the repository
        // and not from the build folder.
        s.doc.load_dxf(KORVEL_SOURCE_DIR "/docs/fixtures/every_entity.dxf");
        std::size_t drawn = 0;
        for (dxf::Entity* e : s.msp().entities()) {
            QVERIFY2(s.item(e), e->type().data());
            ++drawn;
        }
        QVERIFY(drawn > 40);
        for (dxf::Entity* e : s.msp().entities()) {
            // Inserts and dimensions are drawn as groups, and each must have content expanded from
            // its block.
            if (e->type() != "INSERT" && e->type() != "DIMENSION") continue;
            QVERIFY2(!dynamic_cast<GroupItem*>(s.item(e))->content().empty(), e->type().data());
        }
        const QString folder = qEnvironmentVariable("KORVEL_SCREENSHOTS");
        // Without the variable set, the test stops after checking the items, and no window is
        // shown.
        if (folder.isEmpty()) return;
        s.canvas.resize(1400, 900);
        s.canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.canvas));
        for (const char* name : {"light", "dark"}) {
            s.canvas.set_theme(name);
            s.canvas.update_styles();
            s.canvas.zoom_extents();
            QVERIFY(s.canvas.grab().save(folder + "/every_entity_" + name + ".png"));
        }
    }

    void outlines()
    {
        Scene s;
        dxf::Entity* c = s.add(dxf::add_circle(s.msp(), v(0, 0), 5));
        dxf::Entity* t = s.add(dxf::add_text(s.msp(), "t", v(0, 0)));
        dxf::Entity* l = s.add(dxf::add_line(s.msp(), v(0, 0), v(3, 4)));
        // Text has no outline. A line's outline is its own length, 5 for the 3-4-5 segment.
        QVERIFY(!s.canvas.boundary_path(t));
        QVERIFY(std::abs(s.canvas.boundary_path(l)->length() - 5) < 1e-9);
        QVERIFY(s.canvas.boundary_path(c)->contains(QPointF(4, 0)));
        // Hidden items are left out of boundary_paths. The text has no outline either, so only the
        // circle remains.
        s.item(l)->hide();
        const auto all = s.canvas.boundary_paths();
        QCOMPARE(all.size(), std::size_t(1));
        QCOMPARE(all.front().first, c);
    }
};

KORVEL_TEST_MAIN(TestRendering)

}  // namespace test_rendering

#include "test_rendering.moc"
