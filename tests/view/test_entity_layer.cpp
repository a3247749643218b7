#include "core/document.h"
#include "core/support_env.h"
#include "support_hatch.h"
#include "view/canvas.h"
#include "view/entity_items.h"
#include "view/entity_layer.h"
#include "view/theme.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "test_main.h"

namespace test_entity_layer {

using namespace korvel;
using test::add_hatch;
using test::square;

namespace {

dxf::Vec3 v(double x, double y) { return {x, y, 0}; }

// Whether one of the pixels around `at` shows `color` (its nearest among `color` and `others`)
// rather than the white background.
bool shows(const QImage& image, QPoint at, const QColor& color, const QList<QColor>& others)
{
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(at + QPoint(dx, dy));
            if (distance(c, Qt::white) < 60) continue;
            bool nearest = true;
            for (const QColor& other : others) nearest = nearest && distance(c, color) < distance(c, other);
            if (nearest) return true;
        }
    return false;
}

bool blank(const QImage& image, QPoint at)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.pixelColor(at + QPoint(dx, dy)) != QColor(Qt::white)) return false;
    return true;
}

// A canvas on screen over its own document.
struct Shown {
    Document doc;
    Canvas canvas{&doc};
    dxf::Layout& msp = doc.modelspace();
    bool exposed = false;
    Shown()
    {
        canvas.resize(320, 240);
        canvas.show();
        exposed = QTest::qWaitForWindowExposed(&canvas);
    }
};

}  // namespace

class TestEntityLayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }
    void init() { theme::set_current("light"); }

    // After pans, what the view shows from its kept image is what a full repaint paints, also
    // where an entity changed between two pans.
    void pans_show_what_a_full_repaint_shows()
    {
        Shown shown;
        auto& [doc, canvas, msp, exposed] = shown;
        QVERIFY(exposed);
        std::vector<dxf::Entity*> entities;
        for (int i = 0; i < 40; ++i) {
            const double x = (i % 8) * 30.0, y = (i / 8) * 25.0;
            entities.push_back(dxf::add_line(msp, v(x, y), v(x + 17.3, y + 9.1)));
            entities.push_back(dxf::add_circle(msp, v(x + 8, y + 12), 4.6));
            entities.push_back(dxf::add_text(msp, "Pièce", v(x + 1, y + 18), 3.0));
        }
        entities.push_back(add_hatch(msp, false, 0.4, {square(0, 0, 200), square(40, 40, 30)}));
        for (dxf::Entity* e : entities) emit doc.entity_added(e);
        canvas.fitInView(QRectF(0, 0, 120, 90), Qt::KeepAspectRatio);
        QCoreApplication::processEvents();
        canvas.grab();

        auto full_repaint = [&] {
            entity_layer(canvas.scene).invalidate();
            return canvas.grab().toImage();
        };
        const QList<QPoint> steps = {{37, -23}, {-5, 0}, {0, 61}, {-80, -40}};
        for (const QPoint step : steps) {
            canvas.horizontalScrollBar()->setValue(canvas.horizontalScrollBar()->value() + step.x());
            canvas.verticalScrollBar()->setValue(canvas.verticalScrollBar()->value() + step.y());
            if (step.y() == 61) {
                // A change while the image is kept: its area is painted again after the next pan.
                dxf::Entity* line = entities[8];
                line->set_point(11, v(100, 80));
                emit doc.entity_modified(line);
            }
            const QImage followed = canvas.grab().toImage();
            QCOMPARE(followed, full_repaint());
        }
    }

    // A full repaint of a large view is shared by two threads, each painting a band of rows;
    // it paints what one thread paints strip by strip: items across the cut, the content
    // insertions share, patterns, texts, highlights and dots.
    void bands_paint_what_one_thread_paints()
    {
        Shown shown;
        auto& [doc, canvas, msp, exposed] = shown;
        QVERIFY(exposed);
        canvas.resize(480, 360);
        QCoreApplication::processEvents();
        dxf::Layout& block = dxf::new_block(doc.dxf_doc(), "B");
        dxf::add_line(block, v(0, 0), v(9, 4));
        dxf::add_circle(block, v(4, 4), 3);
        dxf::add_text(block, "B", v(1, 1), 2.0);
        add_hatch(block, false, 0.3, {square(0, 0, 6)});
        std::vector<dxf::Entity*> entities;
        for (int i = 0; i < 60; ++i) {
            const double x = (i % 10) * 12.0, y = (i / 10) * 15.0;
            entities.push_back(dxf::add_blockref(msp, "B", v(x, y), 1.0 + (i % 3) * 0.2, 1.0, i * 7.0));
            entities.push_back(dxf::add_text(msp, "Séjour", v(x + 2, y + 10), 2.5, i * 3.0));
            entities.push_back(dxf::add_lwpolyline(msp, {{x, y, 0.8, 0.8}, {x + 11, y + 13, 0.8, 0.8}, {x, y + 13, 0, 0, 0.6}}));
        }
        // Hatches across the whole view: patterned, tinted and solid, each with islands.
        entities.push_back(add_hatch(msp, false, 1.0, {square(-5, -5, 130), square(20, 20, 30)}));
        entities.push_back(add_hatch(msp, false, 0.05, {square(30, 10, 60), square(50, 40, 10)}));
        entities.push_back(add_hatch(msp, true, 1.0, {square(60, 60, 40), square(70, 70, 10)}));
        emit doc.document_loaded();
        for (dxf::Entity* e : {entities[4], entities[31], entities.back()}) canvas.items_map.at(e)->setSelected(true);
        for (const QRectF shown_area : {QRectF(0, 0, 120, 90), QRectF(-2000, -1500, 4000, 3000)}) {
            canvas.fitInView(shown_area, Qt::KeepAspectRatio);
            QCoreApplication::processEvents();
            entity_layer(canvas.scene).invalidate();
            const QImage banded = canvas.grab().toImage();
            // Strips small enough to be painted on this thread alone.
            const QRect view = canvas.viewport()->rect();
            for (int y = 0; y < view.height(); y += 24)
                entity_layer(canvas.scene).invalidate(canvas.mapToScene(QRect(0, y, view.width(), 24)).boundingRect());
            QCOMPARE(canvas.grab().toImage(), banded);
        }
    }

    // Items under a pixel are painted as dots from what the layer keeps of them: a change of
    // colour, a highlight and a hidden layer reach the dots, in the kept image as in a full repaint.
    void tiny_items_follow_their_changes()
    {
        Shown shown;
        auto& [doc, canvas, msp, exposed] = shown;
        QVERIFY(exposed);
        canvas.show_grid = false;
        canvas.setBackgroundBrush(Qt::white);
        canvas.setRenderHint(QPainter::Antialiasing, false);
        dxf::Entity* layer = doc.dxf_doc().layers()->add("TINY");
        layer->set_int(62, 1, "AcDbLayerTableRecord");
        dxf::Layout& block = dxf::new_block(doc.dxf_doc(), "B");
        dxf::add_line(block, v(0, 0), v(0.2, 0.1));
        const std::vector<dxf::Entity*> entities = {
            dxf::add_line(msp, v(100, 100), v(100.2, 100.1)),
            dxf::add_circle(msp, v(300, 100), 0.1),
            dxf::add_lwpolyline(msp, {{500, 100}, {500.2, 100}, {500.2, 100.2, 0, 0, 0.5}}),
            dxf::add_blockref(msp, "B", v(700, 100)),
        };
        std::vector<QPointF> centres = {{100.1, 100.05}, {300, 100}, {500.1, 100.1}, {700.1, 100.05}};
        for (dxf::Entity* e : entities) e->set_layer("TINY");
        // A large line keeps the view's extent.
        dxf::add_line(msp, v(0, 0), v(800, 200));
        emit doc.document_loaded();
        canvas.fitInView(QRectF(0, 0, 800, 200), Qt::KeepAspectRatio);
        QCoreApplication::processEvents();

        const QColor red(255, 0, 0), green(0, 255, 0), selection = theme::color("selection");
        auto check = [&](const QColor& color, const QList<QColor>& others, int only = -1) {
            const QImage kept = canvas.grab().toImage();
            entity_layer(canvas.scene).invalidate();
            QCOMPARE(canvas.grab().toImage(), kept);
            for (int i = 0; i < int(entities.size()); ++i) {
                const QPoint at = canvas.mapFromScene(centres[std::size_t(i)]);
                if (only < 0 || only == i) QVERIFY2(shows(kept, at, color, others), qPrintable(QString::number(i)));
                else QVERIFY2(shows(kept, at, green, {red, selection}), qPrintable(QString::number(i)));
            }
        };
        check(red, {green, selection});
        layer->set_int(62, 3, "AcDbLayerTableRecord");
        canvas.update_styles();
        check(green, {red, selection});
        canvas.highlight(canvas.items_map.at(entities[2]));
        check(selection, {red, green}, 2);
        canvas.update_styles();
        layer->set_int(62, -3, "AcDbLayerTableRecord");
        canvas.update_layer_states();
        const QImage hidden = canvas.grab().toImage();
        for (const QPointF c : centres) QVERIFY(blank(hidden, canvas.mapFromScene(c)));
    }

    // On screen, a loaded drawing is painted before its items join Qt's scene; picking, changes
    // and a new load meanwhile find every entity as if they had joined at once.
    void loaded_items_join_the_scene_after_the_first_frame()
    {
        Shown shown;
        auto& [doc, canvas, msp, exposed] = shown;
        QVERIFY(exposed);
        dxf::Entity* low = dxf::add_line(msp, v(0, 0), v(10, 0));
        dxf::Entity* high = dxf::add_line(msp, v(0, 5), v(10, 5));
        emit doc.document_loaded();
        canvas.fitInView(QRectF(-1, -2, 12, 9), Qt::KeepAspectRatio);
        auto in_scene = [&](dxf::Entity* e) { return canvas.items_map.at(e)->scene() == canvas.scene; };
        QVERIFY(!in_scene(low) && !in_scene(high));
        const QImage frame = canvas.grab().toImage();
        const QPoint on_low = canvas.mapFromScene(QPointF(5, 0));
        QVERIFY(frame.pixelColor(on_low) != frame.pixelColor(on_low + QPoint(0, 6)));
        // Once the frame is shown they join, in the drawing's order.
        QTRY_VERIFY(in_scene(low) && in_scene(high));
        QCOMPARE(canvas.nearby_entities(QPointF(5, 2.5), 3), (std::vector<dxf::Entity*>{high, low}));

        // Asked before they join: a pick finds the entity at once.
        emit doc.document_loaded();
        QVERIFY(!in_scene(low));
        QCOMPARE(canvas.entity_at(QPointF(5, 5)), high);
        QVERIFY(in_scene(low) && in_scene(high));

        // A change before they join leaves the changed entity on top, as a change does later.
        emit doc.document_loaded();
        emit doc.entity_modified(low);
        QCOMPARE(canvas.nearby_entities(QPointF(5, 2.5), 3), (std::vector<dxf::Entity*>{low, high}));

        // A new load while they wait: the waiting items go with the old scene.
        emit doc.document_loaded();
        emit doc.document_loaded();
        QCOMPARE(canvas.items_map.size(), std::size_t(2));
        QTRY_VERIFY(in_scene(low) && in_scene(high));
        QCOMPARE(canvas.entity_at(QPointF(5, 0)), low);
    }

    // A tinted pattern (lines too close to tell apart) and a solid fill leave every island empty,
    // and fill all the rest, between the islands too.
    void fills_leave_the_islands_empty_data()
    {
        QTest::addColumn<bool>("solid");
        QTest::newRow("solid") << true;
        QTest::newRow("tinted pattern") << false;
    }
    void fills_leave_the_islands_empty()
    {
        QFETCH(bool, solid);
        Document doc;
        Canvas canvas(&doc);
        dxf::Entity* h = add_hatch(doc.modelspace(), solid, 0.05, {square(0, 0, 10), square(2, 6, 2), square(6, 2, 2)});
        emit doc.entity_added(h);
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            canvas.scene->render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 10, 10));
        }
        const QColor white(Qt::white);
        // The island centres, (3, 7) and (7, 3) in the drawing.
        QCOMPARE(image.pixelColor(30, 70), white);
        QCOMPARE(image.pixelColor(70, 30), white);
        // Outside the islands, also inside the triangle their first corners make with the outline's.
        for (const QPoint p : {QPoint(10, 90), QPoint(27, 27), QPoint(50, 50), QPoint(90, 10), QPoint(70, 70)})
            QVERIFY2(image.pixelColor(p) != white, qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));
    }
};

KORVEL_TEST_MAIN(TestEntityLayer)

}  // namespace test_entity_layer

#include "test_entity_layer.moc"
