// The editing overlay of the selection on a real canvas, driven by the mouse: the grips of each
// type dragged onto a snapped point, the click that leaves a grip following the cursor until a
// typed point or Escape, the constant size of the handles, and the handles of a predefined shape
// that stretch and turn it; each drag one undo step.
#include "core/document.h"
#include "core/freehand.h"
#include "core/grips.h"
#include "core/history.h"
#include "core/support_drawing.h"
#include "core/support_env.h"
#include "tools/selection_tool.h"
#include "view/grips.h"
#include "view/support_scene.h"
#include "view/transform_overlay.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTest>

#include "test_main.h"
#include <QWheelEvent>

#include <cmath>

namespace test_grips {

using namespace korvel;
using test::data_of;

namespace {

// A canvas shown at 20 pixels a unit with the selection tool active, the grid snap off (the
// targets are entities' ends) and the other snaps as the user has them.
struct Session : CanvasScene {
    SelectionTool tool{&canvas};
    Session()
    {
        canvas.resize(800, 600);
        canvas.show();
        canvas.scale(20, 20);
        canvas.centerOn(5, 5);
        canvas.snap_to_grid = false;
        canvas.set_tool(&tool);
        tool.activate();
    }
    QPoint pixel(QPointF p) const { return canvas.mapFromScene(p); }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(at), canvas.viewport()->mapToGlobal(QPointF(at)), button, buttons, modifiers);
        QCoreApplication::sendEvent(canvas.viewport(), &event);
    }
    void press(QPointF p) { mouse(QEvent::MouseButtonPress, pixel(p), Qt::LeftButton, Qt::LeftButton); }
    void move(QPointF p, Qt::MouseButtons held = Qt::LeftButton) { mouse(QEvent::MouseMove, pixel(p), Qt::NoButton, held); }
    void release(QPointF p) { mouse(QEvent::MouseButtonRelease, pixel(p), Qt::LeftButton, Qt::NoButton); }
    // Press on the point, a move on the way, and the release at the target.
    void drag(QPointF from, QPointF to)
    {
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }
    void select(dxf::Entity* e)
    {
        canvas.scene->clearSelection();
        item(e)->setSelected(true);
    }
    GripOverlay* grips() const { return dynamic_cast<GripOverlay*>(canvas.current_transform_overlay); }
    TransformOverlay* handles() const { return dynamic_cast<TransformOverlay*>(canvas.current_transform_overlay); }
    std::optional<QPointF> grip(const QString& role) const
    {
        if (grips())
            for (const GripItem* g : grips()->grips())
                if (g->role == role && g->isVisible()) return g->scenePos();
        return std::nullopt;
    }
};

dxf::Entity* make(Document& doc, const QString& what)
{
    if (what == "line") return doc.add_line({0, 0}, {4, 2});
    if (what == "circle") return doc.add_circle({1, 1}, 3);
    if (what == "arc") return doc.add_arc({0, 0}, 2, 0, 90);
    if (what == "polyline") return doc.add_lwpolyline({{0, 0, 0}, {4, 0, 0.5}, {4, 3, 0}}, false, VertexForm::XYB);
    if (what == "text") return doc.add_text("Porte", {1, 2}, 1);
    if (what == "point") return doc.add_point({-1, -1});
    if (what == "insert") {
        if (!doc.dxf_doc().block("PORTE")) dxf::add_line(dxf::new_block(doc.dxf_doc(), "PORTE"), {0, 0, 0}, {1, 1, 0});
        return doc.add_blockref("PORTE", {2, 3});
    }
    return nullptr;
}

// A block "SHAPE_RECTANGLE" of 2 by 1 about its base point, and a reference to it.
dxf::Entity* rectangle_shape(Document& doc, QPointF at, double xscale = 1)
{
    if (!doc.dxf_doc().block("SHAPE_RECTANGLE")) {
        dxf::Layout& block = dxf::new_block(doc.dxf_doc(), "SHAPE_RECTANGLE");
        dxf::add_lwpolyline(block, {{-1, -0.5}, {1, -0.5}, {1, 0.5}, {-1, 0.5}}, true);
    }
    dxf::Entity* ref = doc.add_blockref("SHAPE_RECTANGLE", at);
    ref->set_real(41, xscale, "AcDbBlockReference");
    return ref;
}

QList<double> placement(const dxf::Entity* ref)
{
    return {ref->get_real(41).value_or(1), ref->get_real(42).value_or(1), ref->get_real(50).value_or(0)};
}

bool near(QPointF a, QPointF b, double tol = 1e-9) { return std::abs(a.x() - b.x()) <= tol && std::abs(a.y() - b.y()) <= tol; }

}  // namespace

class TestGripsOnCanvas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    // One line selected shows its three grips; a second selected, or another tool, none.
    void overlay_follows_the_selection_and_the_tool()
    {
        Session s;
        dxf::Entity* a = s.add(s.doc.add_line({0, 0}, {4, 2}));
        dxf::Entity* b = s.add(s.doc.add_line({0, 5}, {4, 5}));
        s.select(a);
        QVERIFY(s.grips());
        QCOMPARE(s.grips()->scene(), s.canvas.scene);
        QCOMPARE(s.grips()->zValue(), 100.0);
        QStringList shown;
        for (const GripItem* g : s.grips()->grips())
            shown << QString("%1%2@%3,%4").arg(g->role, g->kind == GripKind::Move ? "*" : "").arg(g->x()).arg(g->y());
        QCOMPARE(shown, (QStringList{"start@0,0", "end@4,2", "mid*@2,1"}));
        s.item(b)->setSelected(true);
        QVERIFY(!s.canvas.current_transform_overlay);
        s.select(b);
        QVERIFY(s.grips());
        s.tool.deactivate();
        QVERIFY(!s.canvas.current_transform_overlay);
        s.tool.activate();
        QVERIFY(s.grips());
        QCOMPARE(s.grips()->entity, b);
    }

    void vertex_limit_data()
    {
        QTest::addColumn<int>("vertices");
        QTest::addColumn<bool>("freehand");
        QTest::addColumn<int>("grips");
        QTest::newRow("200 vertices") << 200 << false << 200;
        QTest::newRow("201 vertices") << 201 << false << 0;
        QTest::newRow("freehand trace") << 40 << true << 0;
    }
    void vertex_limit()
    {
        QFETCH(int, vertices);
        QFETCH(bool, freehand);
        QFETCH(int, grips);
        Session s;
        std::vector<std::vector<double>> xy;
        freehand::Points raw;
        for (int i = 0; i < vertices; ++i) {
            xy.push_back({0.1 * i, 0.1 * (i % 2)});
            raw.emplace_back(0.1 * i, 0.1 * (i % 2));
        }
        dxf::Entity* e = s.doc.add_lwpolyline(xy);
        if (freehand) freehand::store(*e, raw, 0);
        s.select(s.add(e));
        QCOMPARE(s.grips() ? int(s.grips()->grips().size()) : 0, grips);
        QCOMPARE(bool(s.canvas.current_transform_overlay), grips > 0);
    }

    // Each grip pressed, dragged and released by the mouse onto the end of another line: the
    // snap gives the exact point, the entity is as a drag to that point makes it, one undo step
    // gives back its data.
    void drag_onto_a_snapped_point_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QPointF>("target");
        QTest::addColumn<QString>("label");
        const QString grip = QString::fromUtf8("Poignée");
        QTest::newRow("line start") << "line" << "start" << QPointF(6.3, 7.1) << grip;
        QTest::newRow("line end") << "line" << "end" << QPointF(9.7, 1.3) << grip;
        QTest::newRow("line middle") << "line" << "mid" << QPointF(8.15, 6.05) << grip;
        QTest::newRow("circle quadrant 0") << "circle" << "r0" << QPointF(7.45, 2.2) << grip;
        QTest::newRow("circle quadrant 3") << "circle" << "r3" << QPointF(1.35, -4.6) << grip;
        QTest::newRow("circle centre") << "circle" << "center" << QPointF(8.3, 8.05) << grip;
        QTest::newRow("arc start") << "arc" << "start" << QPointF(3.1, -3.3) << grip;
        QTest::newRow("arc end") << "arc" << "end" << QPointF(-4.2, 0.35) << grip;
        QTest::newRow("arc radius") << "arc" << "radius" << QPointF(4.4, 4.15) << grip;
        QTest::newRow("arc centre") << "arc" << "center" << QPointF(7.7, 7.35) << grip;
        QTest::newRow("polyline vertex") << "polyline" << "v1" << QPointF(9.05, -1.45) << "Sommet de polyligne";
        QTest::newRow("text") << "text" << "insert" << QPointF(8.55, 9.25) << grip;
        QTest::newRow("point") << "point" << "location" << QPointF(5.65, 8.85) << grip;
        QTest::newRow("insert") << "insert" << "insert" << QPointF(9.35, 3.85) << grip;
    }
    void drag_onto_a_snapped_point()
    {
        QFETCH(QString, what);
        QFETCH(QString, role);
        QFETCH(QPointF, target);
        QFETCH(QString, label);
        Session s;
        // The end of a line far from the entity: an endpoint snap, exact.
        s.add(s.doc.add_line(target, target + QPointF(3, 2.5)));
        dxf::Entity* e = s.add(make(s.doc, what));
        Document twin_doc;
        dxf::Entity* twin = make(twin_doc, what);
        QVERIFY(drag_grip(*twin, role, target));
        const QStringList before = data_of(e);
        s.select(e);
        const std::optional<QPointF> from = s.grip(role);
        QVERIFY(from);
        s.drag(*from, target);
        QCOMPARE(s.canvas.current_snap_pos, std::optional<QPointF>(target));
        QCOMPARE(data_of(e), data_of(twin));
        QCOMPARE(s.doc.history().undo_label(), label);
        // Still selected, its grips on the new geometry.
        QCOMPARE(s.grips()->entity, e);
        for (const Grip& g : grip_points(*e)) QVERIFY(near(*s.grip(g.role), g.point));
        QVERIFY(s.doc.history().undo());
        QCOMPARE(data_of(e), before);
        QCOMPARE(s.doc.history().undo_label(), QString());
        for (const Grip& g : grip_points(*e)) QVERIFY(near(*s.grip(g.role), g.point));
    }

    // While the button is held the entity follows every move, and the grip snaps to the
    // entity's own points as they were: the end of a polyline onto its start closes it. The moving
    // end does not catch the cursor: a small move goes where the cursor is.
    void live_drag_snaps_to_the_entity_as_it_was()
    {
        Session s;
        dxf::Entity* line = s.add(s.doc.add_line({0, 0}, {4, 2}));
        s.select(line);
        s.press({4, 2});
        s.move({6, 2});
        QCOMPARE(test::point_of(line, 11), QPointF(6, 2));
        s.move({6.2, 2.1});
        QCOMPARE(test::point_of(line, 11), QPointF(6.2, 2.1));
        s.release({6.2, 2.1});

        dxf::Entity* p = s.add(s.doc.add_lwpolyline({{0, 0}, {4, 0}, {4, 3}}));
        s.select(p);
        s.press({4, 3});
        s.move({2, 5});
        QCOMPARE(dxf::lwpolyline_vertices(*p).at(2).x, 2.0);
        QCOMPARE(dxf::lwpolyline_vertices(*p).at(2).y, 5.0);
        QCOMPARE(s.doc.history().undo_label(), QString::fromUtf8("Poignée"));
        s.move({0.1, 0.15});
        s.release({0.1, 0.15});
        QCOMPARE(dxf::lwpolyline_vertices(*p).at(2).x, 0.0);
        QCOMPARE(dxf::lwpolyline_vertices(*p).at(2).y, 0.0);
        QCOMPARE(s.doc.history().undo_label(), QString("Sommet de polyligne"));
    }

    // A click on a grip without moving records nothing and leaves the grip following the cursor;
    // a typed "@dx,dy" counts from where the grip was and ends the drag; Escape instead puts the
    // entity back.
    void clicked_grip_takes_a_typed_point()
    {
        Session s;
        dxf::Entity* line = s.add(s.doc.add_line({0, 0}, {4, 2}));
        const QStringList before = data_of(line);
        s.select(line);
        s.press({4, 2});
        s.release({4, 2});
        QCOMPARE(s.doc.history().undo_label(), QString());
        QCOMPARE(s.canvas.current_transform_overlay->dragging_handle(), std::optional<QString>("end"));
        s.move({7.5, 5.5}, Qt::NoButton);
        QCOMPARE(test::point_of(line, 11), QPointF(7.5, 5.5));
        QVERIFY(!s.canvas.overlay_point_typed("pas un point"));
        QVERIFY(s.canvas.overlay_point_typed("@10,-1"));
        QCOMPARE(test::point_of(line, 11), QPointF(14, 1));
        QCOMPARE(test::point_of(line, 10), QPointF(0, 0));
        QCOMPARE(s.doc.history().undo_label(), QString::fromUtf8("Poignée"));
        QVERIFY(!s.canvas.current_transform_overlay->dragging_handle());
        QVERIFY(!s.canvas.overlay_point_typed("@1,1"));
        QVERIFY(s.doc.history().undo());
        QCOMPARE(data_of(line), before);

        s.press({4, 2});
        s.release({4, 2});
        s.move({6, 6}, Qt::NoButton);
        QCOMPARE(test::point_of(line, 11), QPointF(6, 6));
        s.canvas.escape();
        QCOMPARE(data_of(line), before);
        QVERIFY(!s.canvas.current_transform_overlay->dragging_handle());
        QCOMPARE(s.doc.history().undo_label(), QString());
        // The selection tool stays, the line selected with its grips.
        QVERIFY(s.item(line)->isSelected());
        QVERIFY(s.grips());
        // Ctrl+click on a grip takes the line out of the selection instead.
        s.mouse(QEvent::MouseButtonPress, s.pixel({2, 1}), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        s.mouse(QEvent::MouseButtonRelease, s.pixel({2, 1}), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QVERIFY(!s.item(line)->isSelected());
        QVERIFY(!s.canvas.current_transform_overlay);
        QCOMPARE(data_of(line), before);
    }

    // A second click places a clicked grip where the cursor snapped.
    void clicked_grip_placed_by_a_second_click()
    {
        Session s;
        dxf::Entity* circle = s.add(s.doc.add_circle({0, 0}, 2));
        s.add(s.doc.add_line({5.05, 0.35}, {9, 9}));
        s.select(circle);
        s.press({0, 2});
        s.release({0, 2});
        s.move({5.05, 0.35}, Qt::NoButton);
        s.press({5.05, 0.35});
        s.release({5.05, 0.35});
        QCOMPARE(*circle->get_real(40), std::hypot(5.05, 0.35));
        QCOMPARE(s.doc.history().undo_label(), QString::fromUtf8("Poignée"));
        QVERIFY(s.doc.history().undo());
        QCOMPARE(*circle->get_real(40), 2.0);
        QVERIFY(!s.doc.history().undo());
    }

    void grips_keep_their_size_when_zooming()
    {
        Session s;
        dxf::Entity* line = s.add(s.doc.add_line({0, 0}, {4, 2}));
        s.select(line);
        auto side_px = [&] {
            const GripItem* g = s.grips()->grips().front();
            return g->mapRectToScene(g->rect()).width() * s.canvas.zoom();
        };
        QCOMPARE(side_px(), 9.0);
        QWheelEvent wheel(QPointF(300, 200), s.canvas.viewport()->mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(s.canvas.viewport(), &wheel);
        QVERIFY(std::abs(s.canvas.zoom() - 23.0) < 1e-9);
        QVERIFY(std::abs(side_px() - 9.0) < 1e-9);
        s.canvas.zoom_by(0.01);
        QVERIFY(std::abs(side_px() - 9.0) < 1e-9);
        s.canvas.zoom_extents();
        QVERIFY(std::abs(side_px() - 9.0) < 1e-9);
    }

    // The shape's handles: one per corner of its outline, the round one above it.
    void shape_gets_handles_not_grips()
    {
        Session s;
        dxf::Entity* ref = s.add(rectangle_shape(s.doc, {10, 10}));
        s.select(ref);
        TransformOverlay* h = s.handles();
        QVERIFY(h);
        QStringList points;
        for (const HandleItem* handle : h->handles())
            points << QString("%1@%2,%3").arg(handle->role).arg(handle->scenePos().x()).arg(handle->scenePos().y());
        QCOMPARE(points, (QStringList{"p0@9,9.5", "p1@11,9.5", "p2@11,10.5", "p3@9,10.5"}));
        QVERIFY(near(h->rotate_handle()->scenePos(), QPointF(10, 11.5), 1e-6));
        QCOMPARE(h->check_handle_under_mouse({11, 10.5}), std::optional<QString>("p2"));
        QCOMPARE(h->check_handle_under_mouse({10, 11.5}), std::optional<QString>("rotate"));
        QCOMPARE(h->check_handle_under_mouse({10, 10}), std::nullopt);
        const HandleItem* p0 = h->handles().front();
        QCOMPARE(p0->mapRectToScene(p0->rect()).width() * s.canvas.zoom(), 8.0);
        s.canvas.zoom_by(3);
        QVERIFY(std::abs(p0->mapRectToScene(p0->rect()).width() * s.canvas.zoom() - 8.0) < 1e-9);
    }

    // A handle's drag sets the reference's scales or rotation; one step "Action" undoes it.
    void shape_stretched_and_turned_data()
    {
        QTest::addColumn<double>("xscale");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QList<double>>("after");
        QTest::newRow("corner") << 1.0 << "p2" << QPointF(13, 12) << QList<double>{3, 4, 0};
        QTest::newRow("across the axes") << 1.0 << "p2" << QPointF(7, 8) << QList<double>{3, 4, 0};
        QTest::newRow("mirrored") << -2.0 << "p2" << QPointF(13, 12) << QList<double>{-3, 4, 0};
        QTest::newRow("onto the axis") << 1.0 << "p2" << QPointF(10, 10) << QList<double>{0.01, 0.01, 0};
        QTest::newRow("turn right") << 1.0 << "rotate" << QPointF(20, 10) << QList<double>{1, 1, -90};
        QTest::newRow("turn left") << 1.0 << "rotate" << QPointF(0, 10) << QList<double>{1, 1, 90};
        QTest::newRow("straight above") << 1.0 << "rotate" << QPointF(10, 20) << QList<double>{1, 1, 0};
    }
    void shape_stretched_and_turned()
    {
        QFETCH(double, xscale);
        QFETCH(QString, handle);
        QFETCH(QPointF, to);
        QFETCH(QList<double>, after);
        Session s;
        dxf::Entity* ref = s.add(rectangle_shape(s.doc, {10, 10}, xscale));
        s.select(ref);
        TransformOverlay* h = s.handles();
        QVERIFY(h);
        h->start_drag(handle, {11, 10.5});
        h->do_drag(to);
        QCOMPARE(placement(ref), after);
        h->end_drag();
        QCOMPARE(placement(ref), after);
        QCOMPARE(s.doc.history().undo_label(), QString("Action"));
        QVERIFY(s.doc.history().undo());
        QCOMPARE(placement(ref), (QList<double>{xscale, 1, 0}));
        QVERIFY(!s.doc.history().undo());
    }

    // The mouse on a turned shape: the corner follows the cursor along the shape's own axes, the
    // item is drawn again at each move, and the handles stay on the shape.
    void shape_stretched_by_the_mouse_after_a_turn()
    {
        Session s;
        s.canvas.toggle_snapping(false);
        dxf::Entity* ref = s.add(rectangle_shape(s.doc, {5, 5}));
        ref->set_real(50, 90, "AcDbBlockReference");
        emit s.doc.entity_modified(ref);
        s.select(ref);
        // Turned a quarter: block point (1, 0.5) stands at (4.5, 6).
        const QPointF corner = s.handles()->handles().at(2)->scenePos();
        QVERIFY(near(corner, QPointF(4.5, 6), 1e-9));
        s.drag(corner, {3, 7});
        QVERIFY(std::abs(placement(ref)[0] - 2) < 0.03 && std::abs(placement(ref)[1] - 4) < 0.1);
        QVERIFY(near(s.handles()->handles().at(2)->scenePos(), s.canvas.current_snap_pos.value(), 0.06));
        QVERIFY(s.item(ref)->sceneBoundingRect().top() < 3.1);
        QCOMPARE(s.doc.history().undo_label(), QString("Action"));
        QVERIFY(s.doc.history().undo());
        QCOMPARE(placement(ref), (QList<double>{1, 1, 90}));
        QVERIFY(near(s.handles()->handles().at(2)->scenePos(), QPointF(4.5, 6), 1e-9));
    }
};

KORVEL_TEST_MAIN(TestGripsOnCanvas)

}  // namespace test_grips

#include "test_grips.moc"
