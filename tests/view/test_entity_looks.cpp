// What other programs show of real drawings and the view showed otherwise: mirrored extrusions,
// frozen layers, hidden lineweights, polyline widths, faces and meshes, curved hatch boundaries,
// curves seen close.
#include "core/document.h"
#include "core/geometry.h"
#include "core/wireframe.h"
#include "support_hatch.h"
#include "view/canvas.h"
#include "view/support_scene.h"
#include "view/curve_item.h"
#include "view/entity_items.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <numbers>

namespace test_entity_looks {

using namespace korvel;

namespace {

// Builds a point in the drawing plane; z is always 0, so every entity made with it lies flat
// before any extrusion is applied.
dxf::Vec3 v(double x, double y) { return {x, y, 0}; }

using Scene = CanvasScene;

dxf::Tag real(int code, double value) { return dxf::Tag::make_real(code, value); }
dxf::Tag integer(int code, std::int64_t value) { return dxf::Tag::make_int(code, value); }

// A DXF point is three real tags whose codes step by 10: point(10, x, y) gives codes 10, 20 and 30
// for x, y and z, and point(11, …) gives 11, 21, 31.
std::vector<dxf::Tag> point(int code, double x, double y, double z = 0)
{
    return {real(code, x), real(code + 10, y), real(code + 20, z)};
}

// Concatenates the tag lists in the order given, so tags keep the sequence a DXF reader would meet
// them in.
std::vector<dxf::Tag> joined(std::initializer_list<std::vector<dxf::Tag>> parts)
{
    std::vector<dxf::Tag> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// Each private slot is one test; a slot ending in _data fills the rows that QFETCH reads in the
// slot of the same name without the suffix.
class TestEntityLooks : public QObject {
    Q_OBJECT

private slots:
    // Older writers mirror arcs and circles by their extrusion: (0, 0, -1) turns x round.
    void mirrored_extrusion()
    {
        Scene s;
        dxf::Entity* arc = dxf::add_arc(s.msp(), v(5, 1), 2, 0, 90);
        // Code 210 is the extrusion direction; (0, 0, -1) flips the entity's own coordinate system
        // so x changes sign and the arc's centre (5, 1) lands at (−5, 1).
        arc->set_point(210, {0, 0, -1});
        const std::optional<Geometry> g = geometry_of(*arc);
        QVERIFY(g && g->pieces.size() == 1);
        const Arc& a = std::get<Arc>(g->pieces.front());
        QCOMPARE(a.center, QPointF(-5, 1));
        // From (−7, 1) … (−5, 3) counter-clockwise: 90° to 180°.
        QCOMPARE(a.start, 90.0);
        QCOMPARE(a.end, 180.0);

        // Runs from x 1 to 3 on the x axis; mirrored by the same extrusion, its bounds become x −3
        // to −1 with zero height.
        dxf::Entity* pl = dxf::add_lwpolyline(s.msp(), {{1, 0, 0, 0, 0}, {3, 0, 0, 0, 0}});
        pl->set_point(210, {0, 0, -1});
        QCOMPARE(lwpolyline_path(*pl).boundingRect(), QRectF(QPointF(-3, 0), QPointF(-1, 0)));

        dxf::Layout& blk = dxf::new_block(s.doc.dxf_doc(), "B");
        dxf::add_line(blk, v(0, 0), v(1, 0));
        dxf::Entity* ref = dxf::add_blockref(s.msp(), "B", v(4, 0));
        ref->set_point(210, {0, 0, -1});
        // The block's point (1, 0) sits at 4 + 1 = 5 before the mirror, so the flipped reference
        // must put it at −5.
        QCOMPARE(block_placements(*ref).front().map(QPointF(1, 0)), QPointF(-5, 0));

        dxf::Entity* ellipse = dxf::add_ellipse(s.msp(), v(0, 0), v(2, 0), 0.5, 0, std::numbers::pi / 2);
        ellipse->set_point(210, {0, 0, -1});
        // Flattened at a tolerance of 0.01; the major axis (2, 0) with ratio 0.5 gives a minor
        // half-axis of 1, which is why the last point should be one unit from the centre.
        const auto points = flattened_curve(*ellipse, 0.01);
        QVERIFY(points && points->size() > 2);
        // A quarter from the major axis, clockwise: it ends below the centre.
        QVERIFY(std::abs(points->back().x()) < 1e-9 && std::abs(points->back().y() + 1) < 1e-9);

        // A hatch: its boundary and its pattern both.
        dxf::Entity* hatch = test::add_hatch(s.msp(), false, 1.0, {test::square(1, 0, 2)});
        // The expected box below runs from x −3 to −1, two units high, the mirror of a square over
        // x 1 to 3.
        hatch->set_point(210, {0, 0, -1});
        s.add(hatch);
        auto* item = dynamic_cast<HatchItem*>(s.item(hatch));
        QVERIFY(item);
        QCOMPARE(item->sceneBoundingRect(), QRectF(-3, 0, 2, 2));
        // The pattern path is mapped to scene coordinates; it must lie inside the mirrored box and
        // span more than one unit, so a pattern left on the unmirrored side would fail.
        const QRectF pattern = item->sceneTransform().mapRect(item->pattern_path().boundingRect());
        QVERIFY2(pattern.left() >= -3 - 1e-9 && pattern.right() <= -1 + 1e-9 && pattern.width() > 1,
                 qPrintable(QString("%1 %2").arg(pattern.left()).arg(pattern.right())));
    }

    void frozen_layers_hide()
    {
        Scene s;
        dxf::Entity* layer = s.doc.dxf_doc().layers()->add("GELÉ");
        // Bit 1 of code 70 on a layer record marks the layer frozen.
        layer->set_int(70, 1, "AcDbLayerTableRecord");
        dxf::Entity* line = dxf::add_line(s.msp(), v(0, 0), v(1, 0));
        line->set_layer("GELÉ");
        s.add(line);
        QVERIFY(s.item(line));
        // The line still gets an item, but a hidden one.
        QVERIFY(!s.item(line)->isVisible());

        // Inside a block, content on a frozen layer is left out.
        dxf::Layout& blk = dxf::new_block(s.doc.dxf_doc(), "B");
        dxf::add_line(blk, v(0, 0), v(1, 0));
        // Only this second line sits on the frozen layer, so the block reference should keep
        // exactly one of its two lines.
        dxf::add_line(blk, v(0, 0), v(0, 1))->set_layer("GELÉ");
        dxf::Entity* ref = s.add(dxf::add_blockref(s.msp(), "B", v(0, 0)));
        auto* group = dynamic_cast<GroupItem*>(s.item(ref));
        QVERIFY(group);
        QCOMPARE(group->content().size(), std::size_t(1));
    }

    void lineweights_hidden_by_the_file()
    {
        // Runs once with $LWDISPLAY on and once off; the same line must come out thick only in the
        // first case.
        for (const bool shown : {true, false}) {
            Scene s;
            s.doc.dxf_doc().header().set_int("$LWDISPLAY", 290, shown ? 1 : 0);
            dxf::Entity* line = dxf::add_line(s.msp(), v(0, 0), v(1, 0));
            // Code 370 is the lineweight in hundredths of a millimetre, here 1.00 mm.
            line->set_int(370, 100);
            s.add(line);
            auto* item = dynamic_cast<LineItem*>(s.item(line));
            QVERIFY(item);
            QCOMPARE(item->pen().widthF() > 1, shown);
        }
    }

    void polyline_widths_fill()
    {
        Scene s;
        // Constant width 2 over a 10-unit segment, then tapered from 2 to 0.
        dxf::Entity* pl = s.add(dxf::add_lwpolyline(s.msp(), {{0, 0, 2, 2, 0}, {10, 0, 2, 0, 0}, {10, 10, 0, 0, 0}}));
        auto* item = dynamic_cast<PathItem*>(s.item(pl));
        QVERIFY(item);
        QVERIFY(item->brush().style() != Qt::NoBrush);
        const QPainterPath& outline = item->path();
        // A width of 2 leaves a half width of 1 on each side of the first segment: y 0.9 is
        // inside, y 1.1 is not.
        QVERIFY(outline.contains(QPointF(5, 0.9)));
        QVERIFY(!outline.contains(QPointF(5, 1.1)));
        // On the tapered second segment the half width shrinks from 1 at y 0 to 0 at y 10; at y 2
        // it is 0.8, so x spans 9.2 to 10.8 and 10.5 is inside; at y 8 it is 0.2, spanning 9.8 to
        // 10.2, so 10.5 is outside.
        QVERIFY(outline.contains(QPointF(10.5, 2)));
        QVERIFY(!outline.contains(QPointF(10.5, 8)));
        // Without widths, the outline is the line itself.
        dxf::Entity* thin = s.add(dxf::add_lwpolyline(s.msp(), {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0}}));
        // With every width 0 the item must not be filled.
        QCOMPARE(dynamic_cast<PathItem*>(s.item(thin))->brush().style(), Qt::NoBrush);
    }

    void faces_and_meshes_by_their_edges_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("edges");
        // Flag 4 hides the third of the face's four edges, so 4 − 1 = 3 remain.
        QTest::newRow("3D face, one edge hidden") << "3DFACE" << 3;
        // Its fourth corner repeats the third, so the zero-length closing edge drops out and 3
        // remain.
        QTest::newRow("3D face as a triangle") << "TRIANGLE" << 3;
        // Faces (1, 2, −3) and (3, 4, −1) each hide the edge starting at their negative index, 3→1
        // and 1→3, which is the shared diagonal; the 4 outer edges are left.
        QTest::newRow("polyface: two triangles sharing a hidden edge") << "POLYFACE" << 4;
        // A mesh of 2 rows by 3 columns: 2 edges along each row make 4, plus 3 between the rows, 7
        // in all.
        QTest::newRow("polygon mesh 2 x 3") << "GRID" << 7;
        QTest::newRow("mesh of one quad") << "MESH" << 4;
    }

    void faces_and_meshes_by_their_edges()
    {
        QFETCH(QString, type);
        QFETCH(int, edges);
        Scene s;
        dxf::Entity* e = nullptr;
        if (type == "3DFACE") {
            e = s.raw("3DFACE", joined({point(10, 0, 0), point(11, 1, 0), point(12, 1, 1), point(13, 0, 1), {integer(70, 4)}}));
        } else if (type == "TRIANGLE") {
            e = s.raw("3DFACE", joined({point(10, 0, 0), point(11, 1, 0), point(12, 1, 1), point(13, 1, 1)}));
        } else if (type == "POLYFACE" || type == "GRID") {
            const bool face = type == "POLYFACE";
            // Flag 64 makes the POLYLINE a polyface mesh; flag 16 makes it a polygon mesh whose
            // sizes are 71 = 2 and 72 = 3.
            e = s.raw("POLYLINE", face ? std::vector<dxf::Tag>{integer(70, 64)}
                                       : std::vector<dxf::Tag>{integer(70, 16), integer(71, 2), integer(72, 3)});
            const std::vector<QPointF> corners = face ? std::vector<QPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}
                                                      : std::vector<QPointF>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
            for (const QPointF& c : corners) {
                dxf::Entity* vertex = s.doc.dxf_doc().new_entity("VERTEX");
                // Vertex flag 192 (128 + 64) marks a polyface's position vertex; 64 marks a vertex
                // of a polygon mesh.
                vertex->tags() = joined({point(10, c.x(), c.y()), {integer(70, face ? 192 : 64)}});
                e->children().push_back(vertex);
            }
            if (face)
                for (const auto& f : {std::vector<int>{1, 2, -3}, std::vector<int>{3, 4, -1}}) {
                    dxf::Entity* record = s.doc.dxf_doc().new_entity("VERTEX");
                    // A face record has flag 128 and 1-based vertex indices in codes 71 to 73; its
                    // own point is not used as a corner.
                    record->tags() = joined({point(10, 0, 0), {integer(70, 128), integer(71, f[0]), integer(72, f[1]),
                                                               integer(73, f[2])}});
                    e->children().push_back(record);
                }
        } else {
            // Code 92 counts the 4 vertices given in code 10; 93 = 5 is the length of the face
            // list, read as 4 (corners of the one face) followed by indices 0 to 3.
            e = s.raw("MESH", joined({{integer(92, 4)}, point(10, 0, 0), point(10, 1, 0), point(10, 1, 1), point(10, 0, 1),
                                      {integer(93, 5), integer(90, 4), integer(90, 0), integer(90, 1), integer(90, 2),
                                       integer(90, 3)}}));
        }
        const auto found = wire_edges(*e);
        QVERIFY(found);
        QCOMPARE(int(found->size()), edges);
        // Drawn, and picked and snapped through the same edges.
        s.add(e);
        QVERIFY(s.item(e));
        // The geometry used for picking and snapping has one piece per wire edge.
        QCOMPARE(int(geometry_of(*e)->pieces.size()), edges);
    }

    // A multileader shows its leader lines, each ending at its landing, and the landing's dogleg.
    void multileader_lines_and_dogleg()
    {
        Scene s;
        auto text = [](int code, const char* value) { return dxf::Tag::make_str(code, value); };
        // The landing is (10, 10) with dogleg direction (1, 0) and length 4; the leader line runs
        // through (0, 0) and (5, 0).
        dxf::Entity* e = s.raw("MULTILEADER", joined({{text(300, "CONTEXT_DATA{"), real(40, 1)}, point(10, 50, 50),
                                                      {text(302, "LEADER{"), integer(290, 1), integer(291, 1)},
                                                      point(10, 10, 10), point(11, 1, 0), {real(40, 4)},
                                                      {text(304, "LEADER_LINE{")}, point(10, 0, 0), point(10, 5, 0),
                                                      {integer(91, 0), text(305, "}"), text(303, "}"), text(301, "}")}}));
        const auto lines = multileader_lines(*e);
        QVERIFY(lines);
        QCOMPARE(lines->size(), std::size_t(2));
        // The leader line is extended to end at the landing point (10, 10).
        QCOMPARE(lines->front(), (std::vector<QPointF>{{0, 0}, {5, 0}, {10, 10}}));
        // The dogleg runs from the landing 4 units along (1, 0): (10, 10) to (14, 10).
        QCOMPARE(lines->back(), (std::vector<QPointF>{{10, 10}, {14, 10}}));
        s.add(e);
        QVERIFY(s.item(e));
        QCOMPARE(geometry_of(*e)->pieces.size(), std::size_t(3));
    }

    // A table's geometry block lies about its insertion point, turned along its direction.
    void tables_through_their_block()
    {
        Scene s;
        dxf::Layout& blk = dxf::new_block(s.doc.dxf_doc(), "*T1");
        dxf::add_line(blk, v(0, 0), v(2, 0));
        // Code 2 names the geometry block, 10 is the insertion point (5, 5) and 11 the direction
        // (0, 1).
        dxf::Entity* table = s.raw("ACAD_TABLE", joined({{dxf::Tag::make_str(2, "*T1")}, point(10, 5, 5), point(11, 0, 1)}));
        s.add(table);
        QVERIFY(s.item(table));
        // The block's line (0, 0)–(2, 0), turned 90° by direction (0, 1) and moved to (5, 5),
        // becomes the vertical segment x 5, y 5 to 7, so the bounds have zero width.
        const QRectF bounds = s.item(table)->sceneBoundingRect();
        QVERIFY2(std::abs(bounds.left() - 5) < 1e-9 && std::abs(bounds.top() - 5) < 1e-9 &&
                     std::abs(bounds.bottom() - 7) < 1e-9 && bounds.width() < 1e-9,
                 qPrintable(QString("%1 %2 %3 %4").arg(bounds.left()).arg(bounds.top()).arg(bounds.width()).arg(bounds.height())));
    }

    // A heavy polyline whose vertices have no widths takes the polyline's default ones.
    void heavy_polyline_default_width()
    {
        Scene s;
        // Codes 40 and 41 are the polyline's default start and end widths, both 2; the vertices
        // below carry only points.
        dxf::Entity* pl = s.raw("POLYLINE", {real(40, 2), real(41, 2)});
        for (const double x : {0.0, 10.0}) {
            dxf::Entity* vertex = s.doc.dxf_doc().new_entity("VERTEX");
            vertex->tags() = point(10, x, 0);
            pl->children().push_back(vertex);
        }
        const auto outline = wide_polyline_outline(*pl);
        QVERIFY(outline);
        QVERIFY(outline->contains(QPointF(5, 0.9)));
        // Half width 1 from the defaults: y 0.9 is inside, y 1.1 is not.
        QVERIFY(!outline->contains(QPointF(5, 1.1)));
    }

    // A boundary of a line and a half circle: the fill covers the half disc, not the chord alone.
    void hatch_boundary_follows_curved_edges()
    {
        Scene s;
        dxf::HatchPath half;
        // Boundary path flag 1.
        half.flags = 1;
        dxf::HatchEdge chord;
        chord.start = v(-5, 0);
        chord.end = v(5, 0);
        dxf::HatchEdge arc;
        arc.type = dxf::HatchEdge::Arc;
        // No centre is set, so the arc is about the origin, from (5, 0) over the top to (−5, 0),
        // closing the chord.
        arc.radius = 5;
        arc.start_angle = 0;
        arc.end_angle = 180;
        half.edges = {chord, arc};
        dxf::Entity* h = s.add(test::add_hatch(s.msp(), true, 1.0, {half}));
        auto* item = dynamic_cast<HatchItem*>(s.item(h));
        QVERIFY(item);
        QVERIFY(item->path().contains(QPointF(0, 4)));
        // (3, 3) is 18 from the centre squared, under 25, so inside the half disc; a fill bounded
        // by the chord alone would miss it.
        QVERIFY(item->path().contains(QPointF(3, 3)));
        QVERIFY(!item->path().contains(QPointF(0, -1)));
    }

    // Seen close, an ellipse is flattened again: the painted curve passes where the true one does.
    void curves_follow_the_zoom()
    {
        Scene s;
        // Major half-axis 1000 and ratio 0.5 give a minor half-axis of 500.
        dxf::Entity* ellipse = dxf::add_ellipse(s.msp(), v(0, 0), v(1000, 0), 0.5);
        auto flatten = curve_flattener(*ellipse);
        QVERIFY(flatten);
        CurveItem item(*flatten, 2000);
        // A pen width of 0 is cosmetic in Qt: one device pixel at any zoom.
        item.setPen(QPen(Qt::black, 0));
        // 200 pixels per unit about the top of the ellipse, between two chords of the first flattening.
        const double t = std::numbers::pi / 2 + 0.011;
        const QPointF on(1000 * std::cos(t), 500 * std::sin(t));
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Moves the true curve point to the origin, scales by 200 pixels per unit with y flipped,
        // then centres it at pixel (50, 50).
        painter.setTransform(QTransform::fromTranslate(-on.x(), -on.y()) * QTransform::fromScale(200, -200) *
                             QTransform::fromTranslate(50, 50));
        QStyleOptionGraphicsItem option;
        item.paint(&painter, &option, nullptr);
        painter.end();
        int inked = 0;
        // Counts non-white pixels in column 50, rows 49 to 51, allowing one pixel of rounding
        // either way.
        for (int dy = -1; dy <= 1; ++dy) inked += image.pixelColor(50, 50 + dy) != QColor(Qt::white);
        QVERIFY2(inked > 0, "la courbe ne passe pas au centre de l'image");
    }
};

KORVEL_TEST_MAIN(TestEntityLooks)

}  // namespace test_entity_looks

#include "test_entity_looks.moc"
