// Picking, click cycling, hover, selection highlight and count, window/crossing selection, the
// print area and the drawing's extent, on the real canvas driven by mouse events.
#include "core/document.h"
#include "core/settings.h"
#include "core/support_env.h"
#include "support_tools.h"
#include "tools/selection_tool.h"
#include "view/canvas.h"
#include "view/entity_items.h"
#include "ui/main_window.h"
#include "ui/status_bar.h"
#include "view/scene_point.h"
#include "view/theme.h"

#include "dxf/entities.h"
#include "dxf/hatch_lines.h"
#include "dxf/structure.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "test_main.h"

#include <array>
#include <utility>

namespace test_picking {

using namespace korvel;
using namespace korvel::test;

namespace {

// Drops the scene's y onto a drawing point at z 0, so pixel positions turned into scene points can
// become DXF geometry.
dxf::Vec3 v(QPointF p) { return {p.x(), p.y(), 0}; }

// Adding an entity to the model space is not enough for the view: the entity_added signal makes
// the canvas build its item, and every helper below that reads items_map needs that item to exist.
dxf::Entity* announce(Canvas& c, dxf::Entity* e)
{
    emit c.document->entity_added(e);
    return e;
}

// A line across the screen between two viewport pixels.
dxf::Entity* screen_line(Canvas& c, QPoint a, QPoint b)
{
    // The two pixels go through drawing_at, so the line sits exactly under those viewport pixels
    // at the current zoom and pan, whatever they are.
    return announce(c, dxf::add_line(c.document->modelspace(), v(drawing_at(c, a)), v(drawing_at(c, b))));
}

// Uses at(), so asking for an entity the canvas never received throws rather than returning null.
QGraphicsItem* item_of(const Canvas& c, dxf::Entity* e) { return c.items_map.at(e); }

// Lines and filled shapes keep their pen on different Qt base classes, so both casts are tried;
// any other item gives an invalid QColor, which never equals a theme colour.
QColor pen_color(const Canvas& c, dxf::Entity* e)
{
    const QGraphicsItem* item = item_of(c, e);
    if (const auto* line = dynamic_cast<const QGraphicsLineItem*>(item)) return line->pen().color();
    if (const auto* shape = dynamic_cast<const QAbstractGraphicsShapeItem*>(item)) return shape->pen().color();
    return {};
}

bool selected(const Canvas& c, dxf::Entity* e) { return item_of(c, e)->isSelected(); }

// Writes the colour (code 62) and flags (code 70) of a new layer table record. A negative colour
// is how DXF marks a layer as off, and bit 4 of the flags is its locked bit, which is how the
// tests below build "OFF" and "LOCKED" layers.
dxf::Entity* layer(Canvas& c, const char* name, int color, int flags)
{
    dxf::Entity* l = c.document->dxf_doc().layers()->add(name);
    l->set_int(62, color, "AcDbLayerTableRecord");
    l->set_int(70, flags, "AcDbLayerTableRecord");
    return l;
}

// Builds a mouse event with both the viewport position and its global position, and delivers it
// synchronously to the viewport, where the canvas and its tools receive mouse input.
void send(Canvas& c, QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* vp = c.viewport();
    QMouseEvent ev(type, QPointF(pixel), vp->mapToGlobal(QPointF(pixel)), button, buttons, modifiers);
    QApplication::sendEvent(vp, &ev);
}

// A left-button drag through the given pixels.
void drag(Canvas& c, const std::vector<QPoint>& path)
{
    // The cursor is moved to the start first, so hover and tool state are the same as after a real
    // approach; the path must hold at least one point.
    mouse_move(c, path.front());
    send(c, QEvent::MouseButtonPress, path.front(), Qt::LeftButton, Qt::LeftButton);
    // Move events carry no button of their own but report the left button as held, as Qt does
    // while dragging; this is what turns the press into a rubber band.
    for (std::size_t i = 1; i < path.size(); ++i) send(c, QEvent::MouseMove, path[i], Qt::NoButton, Qt::LeftButton);
    send(c, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
}

void double_click(Canvas& c, QPoint pixel, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Qt sends press, release, double click, release; click() gives the first pair, then the
    // double-click event and its closing release follow.
    click(c, pixel, Qt::LeftButton, modifiers);
    send(c, QEvent::MouseButtonDblClick, pixel, Qt::LeftButton, Qt::LeftButton, modifiers);
    send(c, QEvent::MouseButtonRelease, pixel, Qt::LeftButton, Qt::NoButton, modifiers);
}

QString cycle_text(int k, int n)
{
    // k is the 1-based place of the picked entity in the stack under the cursor and n the size of
    // that stack, as the canvas reports them during click cycling.
    return QString::fromUtf8("%1/%2 objets superposés — recliquez pour le suivant").arg(k).arg(n);
}

// A shown window with two horizontal lines on screen, a above b.
struct TwoLines {
    // Member order matters: the window is built first, then the comma expression shows it for
    // input before the canvas reference is bound, and only then are the two lines placed, because
    // screen_line maps pixels through the shown view.
    MainWindow w;
    Canvas& c = (show_for_input(w), *w.canvas);
    dxf::Entity* a = screen_line(c, {200, 200}, {400, 200});
    dxf::Entity* b = screen_line(c, {200, 400}, {400, 400});
};

}  // namespace

class TestPicking : public QObject {
    Q_OBJECT

private slots:
    // Each test starts from its own private settings, so a preference changed in one test, such as
    // the hover highlight, does not reach the next.
    void init() { use_private_settings(); }

    void pick_tolerance_in_pixels_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<bool>("hit");
        // The same three distances are checked at zoom 1 and zoom 40, so the tolerance must stay
        // in screen pixels rather than drawing units.
        for (const double z : {1.0, 40.0}) {
            const QByteArray name = QByteArray::number(z);
            QTest::newRow(name + " at 5 px") << z << 5.0 << true;
            QTest::newRow(name + " at 7 px") << z << 7.0 << false;
            // A negative offset puts the point below the line; the tolerance is a distance, so
            // either side hits.
            QTest::newRow(name + " at -5 px") << z << -5.0 << true;
        }
    }

    void pick_tolerance_in_pixels()
    {
        QFETCH(double, zoom);
        QFETCH(double, pixels);
        QFETCH(bool, hit);
        Document doc;
        Canvas c(&doc);
        // A fresh canvas starts at zoom 1, so scaling by z makes zoom() equal z, which the next
        // check confirms before the offset is divided by it.
        c.scale(zoom, zoom);
        QCOMPARE(c.zoom(), zoom);
        dxf::Entity* line = announce(c, dxf::add_line(doc.modelspace(), {-50, 0, 0}, {50, 0, 0}));
        // Converts the pixel offset into drawing units: at zoom 40, 5 px becomes 0.125 units above
        // the line, and 3 along x keeps the point well inside the 100-unit line.
        const QPointF at(3, pixels / zoom);
        QCOMPARE(c.entity_at(at), hit ? line : nullptr);
        QCOMPARE(c.entities_at(at), hit ? std::vector<dxf::Entity*>{line} : std::vector<dxf::Entity*>{});
        // The pick tolerance of click selection is its own setting.
        c.pick_tolerance_px = 10;
        // With the click tolerance raised to 10 px every row now finds the line through
        // entities_at, including the 7 px row that missed before; entity_at is not rechecked here.
        QCOMPARE(c.entities_at(at).size(), std::size_t(1));
    }

    void a_circle_is_picked_inside_and_hidden_entities_never()
    {
        Document doc;
        Canvas c(&doc);
        dxf::Entity* circle = announce(c, dxf::add_circle(doc.modelspace(), {0, 0, 0}, 20));
        // The point (3, 4) lies 5 units from the centre, well inside the radius of 20, so a circle
        // is hit over its inside and not only near its outline.
        QCOMPARE(c.entity_at({3, 4}), circle);
        QCOMPARE(c.entities_at({3, 4}), std::vector<dxf::Entity*>{circle});
        // At (40, 0) the point is 20 units outside the circle and nothing else is there.
        QCOMPARE(c.entity_at({40, 0}), nullptr);

        layer(c, "OFF", -1, 0);
        dxf::Entity* hidden = dxf::add_line(doc.modelspace(), {-10, 1, 0}, {10, 1, 0});
        hidden->set_layer("OFF");
        announce(c, hidden);
        // The line was announced after its layer was created off, so its item is built hidden from
        // the start.
        QVERIFY(!item_of(c, hidden)->isVisible());
        // The point (0, 1) lies on the hidden line and inside the circle: the circle answers, so a
        // hidden item never takes a pick even when it is the closer one.
        QCOMPARE(c.entity_at({0, 1}), circle);
        QCOMPARE(c.entities_at({0, 1}), std::vector<dxf::Entity*>{circle});
        // The snapping query skips the hidden line the same way, with a 5-unit radius that would
        // otherwise reach it.
        QVERIFY(c.nearby_entities({0, 1}, 5) == std::vector<dxf::Entity*>{circle});
    }

    // A layer turned off or on once its entities are drawn changes at once what picking and the
    // snapping candidates find: the view keeps the visibility of each entity beside its bounds.
    void an_entity_is_found_as_its_layer_is_shown()
    {
        Document doc;
        Canvas c(&doc);
        dxf::Entity* record = layer(c, "PLANS", 1, 0);
        dxf::Entity* line = dxf::add_line(doc.modelspace(), {-10, 1, 0}, {10, 1, 0});
        line->set_layer("PLANS");
        announce(c, line);
        QCOMPARE(c.entity_at({0, 1}), line);

        // A negative colour turns the layer off; on_layers_changed makes the canvas take this in
        // without the entity being announced again.
        record->set_int(62, -1, "AcDbLayerTableRecord");
        c.on_layers_changed();
        QVERIFY(!item_of(c, line)->isVisible());
        QCOMPARE(c.entity_at({0, 1}), nullptr);
        QVERIFY(c.nearby_entities({0, 1}, 5).empty());

        // Turning it back on goes through update_layer_states instead, and both routes must
        // refresh what the picking queries see.
        record->set_int(62, 1, "AcDbLayerTableRecord");
        c.update_layer_states();
        QCOMPARE(c.entity_at({0, 1}), line);
        QVERIFY(c.nearby_entities({0, 1}, 5) == std::vector<dxf::Entity*>{line});
    }

    void a_click_on_block_content_selects_the_reference()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        // The reference is inserted at a and its content is drawn relative to the block origin, so
        // b - a lays the line from pixel (300, 300) to (400, 300) and puts the small circle at its
        // right end.
        const QPointF a = drawing_at(c, {300, 300}), b = drawing_at(c, {400, 300});
        dxf::Layout& blk = dxf::new_block(w.document->dxf_doc(), "B");
        dxf::add_line(blk, {0, 0, 0}, v(b - a));
        dxf::add_circle(blk, v(b - a), 3);
        dxf::Entity* ref = announce(c, dxf::add_blockref(w.document->modelspace(), "B", v(a)));
        // The probe sits 3 px below the line inside the block, and the pick answers with the block
        // reference, never with the line inside it.
        QCOMPARE(c.entity_at(drawing_at(c, {350, 303})), ref);
        click(c, {350, 302});
        QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{ref});
        QCOMPARE(w.last_message(), QString::fromUtf8("1 objet(s) sélectionné(s)"));
        // The whole content takes the selection colour.
        const auto* group = dynamic_cast<GroupItem*>(item_of(c, ref));
        QVERIFY(group);
        // Each child is either a shape or a line item; if a child were neither, the null line
        // pointer would be dereferenced, so only those two kinds are expected here.
        for (const auto& child : group->content()) {
            const auto* shape = dynamic_cast<const QAbstractGraphicsShapeItem*>(child.get());
            const auto* line = dynamic_cast<const QGraphicsLineItem*>(child.get());
            QCOMPARE(shape ? shape->pen().color() : line->pen().color(), theme::color("selection"));
        }
        // Away from the content, inside the block's extent, nothing is there.
        click(c, {350, 320});
        QVERIFY(c.selected_entities().empty());
    }

    void clicks_cycle_through_stacked_entities()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        QSignalSpy info(&c, &Canvas::status_info);
        std::array<dxf::Entity*, 3> e{};
        // Three identical lines stacked on the same pixels, so one click finds all three.
        for (auto& line : e) line = screen_line(c, {200, 300}, {500, 300});
        // The last drawn is on top; each click goes one further down, then back to the top.
        const std::array<std::pair<int, int>, 4> expected{{{2, 1}, {1, 2}, {0, 3}, {2, 1}}};
        // The spots differ by a pixel or two from the first click, staying within the tolerance,
        // so all four clicks belong to the same cycle.
        const std::array<QPoint, 4> spots{QPoint(300, 300), QPoint(302, 301), QPoint(298, 300), QPoint(300, 299)};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            click(c, spots[i]);
            QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{e[expected[i].first]});
            // takeLast reads the latest status_info emission, so each check sees only the message
            // of its own click.
            QCOMPARE(info.takeLast().at(0).toString(), cycle_text(expected[i].second, 3));
            QCOMPARE(w.status_bar->info_label->text(), cycle_text(expected[i].second, 3));
        }
        // The cycle keeps the position of the click that started it: moving the pick tolerance
        // away from it starts again at the top.
        click(c, {302, 300});
        QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{e[1]});
        // (306, 300) is 6 px from the click that started the cycle, which the canvas treats as
        // away, so the cycle restarts at the top entity e[2] with 1/3.
        click(c, {306, 300});
        QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{e[2]});
        QCOMPARE(info.takeLast().at(0).toString(), cycle_text(1, 3));
        // What lies under the cursor changed: a new cycle.
        click(c, {306, 300});
        QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{e[1]});
        dxf::Entity* fourth = screen_line(c, {200, 300}, {500, 300});
        // The stack under the cursor now holds four entities, so the cycle restarts with the
        // newest line on top, shown as 1/4.
        click(c, {306, 300});
        QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{fourth});
        QCOMPARE(info.takeLast().at(0).toString(), cycle_text(1, 4));
        // A single entity gives no message.
        info.clear();
        dxf::Entity* alone = screen_line(c, {200, 500}, {500, 500});
        click(c, {300, 500});
        QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{alone});
        QCOMPARE(info.count(), 0);
        // Nothing under the click forgets the cycle.
        click(c, {300, 400});
        QVERIFY(c.selected_entities().empty());
        // After the empty click, the same spot that continued a cycle before now starts a new one,
        // picking the top entity.
        click(c, {306, 300});
        QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{fourth});
    }

    void ctrl_click_toggles_and_the_count_is_announced()
    {
        TwoLines t;
        // The structured binding gives the window, canvas and both lines names of their own
        // without copying the window.
        auto& [w, c, a, b] = t;
        click(c, {300, 200});
        // Ctrl adds b to the selection instead of replacing a.
        click(c, {300, 400}, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(selected(c, a) && selected(c, b));
        QCOMPARE(w.last_message(), QString::fromUtf8("2 objet(s) sélectionné(s)"));
        // a is not under the cursor after the second click, so its pen shows the selection colour
        // rather than the hover colour.
        QCOMPARE(pen_color(c, a), theme::color("selection"));
        // Clicking one of the selection keeps the others.
        click(c, {300, 400});
        QVERIFY(selected(c, a) && selected(c, b));
        click(c, {300, 200}, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(!selected(c, a) && selected(c, b));
        // The cursor leaves a, so its pen goes back to the entity's own colour instead of staying
        // on the hover colour.
        mouse_move(c, {300, 300});
        QCOMPARE(pen_color(c, a), c.get_entity_color(a));
        QCOMPARE(w.last_message(), QString::fromUtf8("1 objet(s) sélectionné(s)"));
        // A plain click elsewhere on an entity replaces the selection.
        click(c, {300, 200});
        QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{a});
        QCOMPARE(pen_color(c, b), c.get_entity_color(b));
    }

    void a_locked_entity_is_counted_and_hovered_but_not_selected()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        // Flags 4 make the layer locked while colour 1 keeps it on, so its entity is drawn and can
        // be found.
        layer(c, "LOCKED", 1, 4);
        dxf::Entity* other = screen_line(c, {100, 100}, {200, 100});
        const QPointF p = drawing_at(c, {200, 300}), q = drawing_at(c, {400, 300});
        // The line is created through the document with its layer set to "LOCKED" directly, and
        // then announced to the canvas.
        dxf::Entity* locked = announce(c, w.document->add_line(p, q, {{"layer", std::string("LOCKED")}}));
        // Picking queries still return the locked line, so it can be counted even though it cannot
        // be selected.
        QCOMPARE(c.entities_at(drawing_at(c, {300, 300})), std::vector<dxf::Entity*>{locked});
        mouse_move(c, {300, 301});
        QCOMPARE(c.hovered_entity(), locked);
        QCOMPARE(pen_color(c, locked), theme::color("hover"));
        // Selecting another entity first lets the test see what the click on the locked line does
        // to an existing selection.
        click(c, {150, 100});
        QVERIFY(selected(c, other));
        click(c, {300, 300});
        QVERIFY(!selected(c, locked));
        // The click went to the rubber band, which replaced the selection.
        QVERIFY(!selected(c, other));
    }

    void hover_follows_the_cursor()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        dxf::Entity* a = screen_line(c, {200, 200}, {400, 200});
        dxf::Entity* b = screen_line(c, {200, 400}, {400, 400});
        // Both lines share this colour, since they are drawn with the same default look; the
        // checks on b below rely on that.
        const QColor own = c.get_entity_color(a);
        // 4 px above a is within the pick tolerance, so hover starts without a click.
        mouse_move(c, {300, 204});
        QCOMPARE(c.hovered_entity(), a);
        QCOMPARE(pen_color(c, a), theme::color("hover"));
        mouse_move(c, {300, 399});
        QCOMPARE(c.hovered_entity(), b);
        QCOMPARE(pen_color(c, a), own);
        QCOMPARE(pen_color(c, b), theme::color("hover"));
        // Midway between the lines nothing is under the cursor, so the hover ends and b goes back
        // to its own colour.
        mouse_move(c, {300, 300});
        QCOMPARE(c.hovered_entity(), nullptr);
        QCOMPARE(pen_color(c, b), own);
        // A selected entity keeps the selection colour under the cursor and after it.
        click(c, {300, 200});
        mouse_move(c, {300, 300});
        // Hovering a selected entity does not swap the selection colour for the hover colour.
        mouse_move(c, {300, 201});
        QCOMPARE(pen_color(c, a), theme::color("selection"));
        mouse_move(c, {300, 300});
        QCOMPARE(pen_color(c, a), theme::color("selection"));
        // Ctrl+click under the cursor takes it out of the selection: it shows the hover again.
        mouse_move(c, {300, 200});
        click(c, {300, 200}, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(pen_color(c, a), theme::color("hover"));
        // Turning the preference off clears the hover.
        settings::set_value("view/hover_highlight", false);
        c.apply_snap_settings();
        QCOMPARE(c.hovered_entity(), nullptr);
        QCOMPARE(pen_color(c, a), own);
        // With the preference off, moving onto b does not highlight it either.
        mouse_move(c, {300, 400});
        QCOMPARE(pen_color(c, b), own);
    }

    void hover_and_selection_of_hatches_and_texts()
    {
        Document doc;
        Canvas c(&doc);
        dxf::HatchData data;
        dxf::HatchPath path;
        // A closed polyline boundary; set_solid_fill then fills the square in colour 3.
        path.is_polyline = true;
        path.flags = 2;
        path.vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        data.paths = {path};
        dxf::Entity* hatch = dxf::add_hatch(doc.modelspace(), data);
        dxf::set_solid_fill(*hatch, 3);
        announce(c, hatch);
        dxf::Entity* text = announce(c, dxf::add_text(doc.modelspace(), "abc", {20, 0, 0}, 5));
        // Hatches and texts use their own item classes, which show highlight through emphasis()
        // and color() rather than a pen.
        auto* hatch_item = dynamic_cast<HatchItem*>(item_of(c, hatch));
        auto* text_item = dynamic_cast<TextItem*>(item_of(c, text));
        QVERIFY(hatch_item && text_item);
        c.set_hovered(hatch);
        QCOMPARE(hatch_item->emphasis(), std::optional<QColor>(theme::color("hover")));
        c.set_hovered(text);
        // Moving the hover to the text clears the hatch's emphasis, since only one entity is
        // hovered at a time.
        QCOMPARE(hatch_item->emphasis(), std::nullopt);
        QCOMPARE(text_item->color(), theme::color("hover"));
        hatch_item->setSelected(true);
        // Selecting the hatch's item directly, without any click, is enough to give it the
        // selection emphasis.
        QCOMPARE(hatch_item->emphasis(), std::optional<QColor>(theme::color("selection")));
        text_item->setSelected(true);
        QCOMPARE(text_item->color(), theme::color("selection"));
        // Clearing the scene selection also drops the hatch's emphasis, as it is no longer hovered
        // either.
        c.scene->clearSelection();
        QCOMPARE(hatch_item->emphasis(), std::nullopt);
        // Still under the cursor: back to the hover colour.
        QCOMPARE(text_item->color(), theme::color("hover"));
        c.set_hovered(nullptr);
        // With neither hover nor selection the text returns to its entity colour.
        QCOMPARE(text_item->color(), c.get_entity_color(text));
    }

    void restyling_everything_is_followed_by_a_full_highlight()
    {
        Document doc;
        Canvas c(&doc);
        dxf::Entity* a = announce(c, dxf::add_line(doc.modelspace(), {0, 0, 0}, {10, 0, 0}));
        dxf::Entity* b = announce(c, dxf::add_line(doc.modelspace(), {0, 5, 0}, {10, 5, 0}));
        item_of(c, a)->setSelected(true);
        item_of(c, b)->setSelected(true);
        // update_styles repaints every item in its entity colour even while it stays selected in
        // the scene.
        c.update_styles();
        QCOMPARE(pen_color(c, a), c.get_entity_color(a));
        // The selection highlight comes back only when on_selection_changed runs, and it covers
        // every selected item, not only the last one changed.
        c.on_selection_changed();
        QCOMPARE(pen_color(c, a), theme::color("selection"));
        QCOMPARE(pen_color(c, b), theme::color("selection"));
    }

    void a_modified_entity_stays_highlighted()
    {
        Document doc;
        Canvas c(&doc);
        dxf::Entity* line = announce(c, dxf::add_line(doc.modelspace(), {0, 0, 0}, {10, 0, 0}));
        item_of(c, line)->setSelected(true);
        // Group code 11 is the end point of a DXF line, so this lengthens the line from 10 to 20
        // units.
        line->set_point(11, {20, 0, 0});
        // entity_modified makes the canvas rebuild or update the item; the checks then show the
        // selection and its colour survive that.
        emit doc.entity_modified(line);
        QVERIFY(selected(c, line));
        QCOMPARE(pen_color(c, line), theme::color("selection"));
    }

    void window_and_crossing_selection_data()
    {
        QTest::addColumn<std::vector<QPoint>>("path");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<bool>("inside");
        // The band covers the left half of the partial line and the whole inner one.
        QTest::newRow("to the right: window") << std::vector<QPoint>{{150, 150}, {350, 450}} << false << true;
        QTest::newRow("to the left: crossing") << std::vector<QPoint>{{350, 450}, {150, 150}} << true << true;
        // A band with no width has no direction to the right, so it is treated as crossing.
        QTest::newRow("straight down: crossing")
            << std::vector<QPoint>{{250, 150}, {250, 450}} << true << true;
        // The direction comes from where the drag ends, not from how it began: this drag ends left
        // of its start, so it crosses.
        QTest::newRow("right then back left: crossing")
            << std::vector<QPoint>{{350, 150}, {500, 450}, {150, 450}} << true << true;
        // This drag first heads left but ends right of its start, so it is a window.
        QTest::newRow("left then back right: window")
            << std::vector<QPoint>{{150, 150}, {100, 450}, {350, 450}} << false << true;
    }

    void window_and_crossing_selection()
    {
        QFETCH(std::vector<QPoint>, path);
        QFETCH(bool, partial);
        QFETCH(bool, inside);
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        // The half line runs from 200 to 600 px, so every band here covers only part of it, while
        // the whole line (200 to 300 px) lies inside each band.
        dxf::Entity* half = screen_line(c, {200, 300}, {600, 300});
        dxf::Entity* whole = screen_line(c, {200, 400}, {300, 400});
        drag(c, path);
        QCOMPARE(selected(c, half), partial);
        QCOMPARE(selected(c, whole), inside);
        // After the release the selection tool must have let go of its drag start, or the next
        // press would continue the old band.
        auto& tool = static_cast<SelectionTool&>(*w.tools.at("selection"));
        QVERIFY(!tool.drag_start);
    }

    // A rubber band started with Ctrl adds to the selection; each move announces a change only
    // when the selection changed.
    void rubber_band_adds_with_ctrl_and_announces_changes_only()
    {
        TwoLines t;
        auto& [w, c, a, b] = t;
        click(c, {300, 200});
        QVERIFY(selected(c, a));
        // The spy is set after the first click, so it counts only changes made by the band.
        QSignalSpy changes(c.scene, &QGraphicsScene::selectionChanged);
        mouse_move(c, {350, 350});
        send(c, QEvent::MouseButtonPress, {350, 350}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        // These first moves keep the band above y 400, where b lies, so the selection does not
        // change and no signal is sent.
        send(c, QEvent::MouseMove, {300, 370}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        send(c, QEvent::MouseMove, {290, 380}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(changes.count(), 0);
        // At (250, 450) the band, drawn to the left, crosses b: one change, b joining a, which
        // Ctrl keeps.
        send(c, QEvent::MouseMove, {250, 450}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(changes.count(), 1);
        // A further move that leaves the selection as it is, and the release, send no more
        // signals.
        send(c, QEvent::MouseMove, {245, 460}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        send(c, QEvent::MouseButtonRelease, {245, 460}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QCOMPARE(changes.count(), 1);
        QVERIFY(selected(c, a) && selected(c, b));
        QCOMPARE(pen_color(c, b), theme::color("selection"));

        // Without Ctrl the band replaces the selection.
        drag(c, {{350, 350}, {250, 450}});
        QVERIFY(!selected(c, a) && selected(c, b));
        QCOMPARE(pen_color(c, a), c.get_entity_color(a));
    }

    void escape_empties_the_selection_and_other_tools_do_not_pick()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        dxf::Entity* a = screen_line(c, {200, 200}, {400, 200});
        click(c, {300, 200});
        QVERIFY(selected(c, a));
        // Escape empties the selection and leaves the selection tool active with its rubber band.
        key(w, Qt::Key_Escape);
        QVERIFY(c.selected_entities().empty());
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        QCOMPARE(c.dragMode(), QGraphicsView::RubberBandDrag);

        // Another tool turns the view's drag mode off, and neither hover nor a plain click picks
        // while it is active.
        w.set_active_tool("line");
        QCOMPARE(c.dragMode(), QGraphicsView::NoDrag);
        mouse_move(c, {300, 200});
        QCOMPARE(c.hovered_entity(), nullptr);
        click(c, {300, 200});
        QVERIFY(!selected(c, a));
        // A double click selects whatever the tool (the line tool would take a press of its own).
        send(c, QEvent::MouseButtonDblClick, {300, 200}, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(selected(c, a));
    }

    void double_click_selects()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        dxf::Entity* a = screen_line(c, {200, 200}, {400, 200});
        dxf::Entity* b = screen_line(c, {200, 400}, {400, 400});
        double_click(c, {300, 200});
        QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{a});
        // Ctrl with a double click adds b, as Ctrl with a single click does.
        double_click(c, {300, 400}, Qt::ControlModifier);
        QVERIFY(selected(c, a) && selected(c, b));
        // A plain double click replaces the selection with b alone.
        double_click(c, {300, 400});
        QCOMPARE(c.selected_entities(), std::vector<dxf::Entity*>{b});
    }

    void delete_removes_the_selection()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        dxf::Entity* a = screen_line(c, {200, 200}, {400, 200});
        dxf::Entity* b = screen_line(c, {200, 400}, {400, 400});
        // The cursor rests on a before the click, so a is the hovered entity when it is deleted.
        mouse_move(c, {300, 200});
        click(c, {300, 200});
        key(w, Qt::Key_Delete);
        // Deleting removes the canvas's item for a, while b keeps its own.
        QCOMPARE(c.items_map.count(a), std::size_t(0));
        QCOMPARE(c.items_map.count(b), std::size_t(1));
        QVERIFY(c.selected_entities().empty());
        // The hover of the deleted entity goes with it.
        mouse_move(c, {300, 400});
        // Hover still works on b, so the canvas no longer holds the deleted entity as hovered.
        QCOMPARE(c.hovered_entity(), b);
    }

    void print_area()
    {
        Document doc;
        Canvas c(&doc);
        // The frame is added as a scene item and its rectangle is kept in print_area_rect.
        c.set_print_area(QRectF(0, 0, 100, 50));
        QCOMPARE(c.print_area_rect, std::optional<QRectF>(QRectF(0, 0, 100, 50)));
        QGraphicsRectItem* item = c.print_area_item;
        QVERIFY(item && item->scene() == c.scene);
        // A z value of 900 keeps the frame above the drawing; the cosmetic 2 px pen keeps the same
        // width on screen whatever the zoom.
        QCOMPARE(item->zValue(), 900.0);
        QCOMPARE(item->pen().style(), Qt::DashLine);
        QVERIFY(item->pen().isCosmetic());
        QCOMPARE(item->pen().widthF(), 2.0);
        QCOMPARE(item->pen().color(), theme::color("print_area"));
        // The print area frame is the fourth of the canvas's overlay items.
        QCOMPARE(c.overlay_items().at(3), item);
        // Changing theme keeps the frame and recolours it with the print area colour of the new
        // theme.
        c.set_theme("dark");
        QVERIFY(c.print_area_item);
        QCOMPARE(c.print_area_item->pen().color(), theme::color("print_area"));
        c.set_theme("light");
        // A rectangle of zero height is not a print area: both the rectangle and the item are
        // dropped.
        c.set_print_area(QRectF(0, 0, 100, 0));
        QCOMPARE(c.print_area_rect, std::nullopt);
        QCOMPARE(c.print_area_item, nullptr);
        c.set_print_area(QRectF(0, 0, 10, 10));
        c.clear_print_area();
        QCOMPARE(c.print_area_rect, std::nullopt);
        int rects = 0;
        // Counts the scene's items at z 900 to prove the frame left the scene and did not just
        // become hidden.
        for (QGraphicsItem* it : c.scene->items()) rects += it->zValue() == 900.0;
        QCOMPARE(rects, 0);
        c.set_print_area(QRectF(0, 0, 10, 10));
        // Loading a document forgets any print area set for the previous one.
        emit doc.document_loaded();
        QCOMPARE(c.print_area_rect, std::nullopt);
        QCOMPARE(c.print_area_item, nullptr);
    }

    void drawing_bounds()
    {
        Document doc;
        Canvas c(&doc);
        // A canvas with no entities has empty bounds.
        QVERIFY(c.drawing_bounds().isEmpty());
        announce(c, dxf::add_circle(doc.modelspace(), {0, 0, 0}, 10));
        announce(c, dxf::add_line(doc.modelspace(), {20, 5, 0}, {40, 30, 0}));
        // A negative colour makes "OFF" an off layer, so the line far to the left is hidden.
        layer(c, "OFF", -7, 0);
        dxf::Entity* hidden = dxf::add_line(doc.modelspace(), {-500, 0, 0}, {-400, 0, 0});
        hidden->set_layer("OFF");
        announce(c, hidden);
        // The print area far away must not stretch the bounds either.
        c.set_print_area(QRectF(-1000, -1000, 10, 10));
        const QRectF r = c.drawing_bounds();
        // Circle x -10..10 and line x 20..40 give -10..40; circle y -10..10 and line y 5..30 give
        // -10..30. The hidden line at x -500 and the print area are left out, and the 0.5 margin
        // allows for rounding.
        QVERIFY(std::abs(r.left() + 10) < 0.5 && std::abs(r.right() - 40) < 0.5);
        QVERIFY(std::abs(r.top() + 10) < 0.5 && std::abs(r.bottom() - 30) < 0.5);
        // Zoom extents frames the bounds with their margin.
        c.resize(600, 600);
        c.zoom_extents();
        const QRectF shown = c.mapToScene(c.viewport()->rect()).boundingRect();
        QVERIFY(shown.contains(r));
        // The hidden line at x -400 stays out of view, so zoom extents frames only what
        // drawing_bounds returns.
        QVERIFY(!shown.contains(QPointF(-400, 0)));
    }

    void scene_points()
    {
        // Any object with x() and y() methods is taken as a point.
        struct WithMethods {
            int x() const { return 3; }
            int y() const { return 4; }
        };
        const std::vector<double> three{1, 2, 3}, one{1};
        const double array[2] = {5, 6};
        QCOMPARE(as_scene_point(QPointF(1.5, 2.5)), std::optional<QPointF>(QPointF(1.5, 2.5)));
        QCOMPARE(as_scene_point(QPoint(1, 2)), std::optional<QPointF>(QPointF(1, 2)));
        QCOMPARE(as_scene_point(std::make_pair(7, 8.5)), std::optional<QPointF>(QPointF(7, 8.5)));
        QCOMPARE(as_scene_point(dxf::Vec3{1, 2, 3}), std::optional<QPointF>(QPointF(1, 2)));
        // A three-element vector gives its first two values; a one-element vector below is
        // refused.
        QCOMPARE(as_scene_point(three), std::optional<QPointF>(QPointF(1, 2)));
        QCOMPARE(as_scene_point(array), std::optional<QPointF>(QPointF(5, 6)));
        QCOMPARE(as_scene_point(WithMethods{}), std::optional<QPointF>(QPointF(3, 4)));
        // An empty optional and nullopt give no point rather than a default origin.
        QCOMPARE(as_scene_point(std::optional<QPointF>{}), std::nullopt);
        QCOMPARE(as_scene_point(std::nullopt), std::nullopt);
        QCOMPARE(as_scene_point(one), std::nullopt);
        // Text is never parsed as coordinates, and a pair is refused when either part is not a
        // number.
        QCOMPARE(as_scene_point(QString("1,2")), std::nullopt);
        QCOMPARE(as_scene_point(std::make_pair(QString("a"), 2)), std::nullopt);
    }
};

KORVEL_TEST_MAIN(TestPicking)

}  // namespace test_picking

#include "test_picking.moc"
