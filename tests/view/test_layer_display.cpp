// Layers on screen: dashed, hidden and centre lines painted with their patterns, and a change of
// the layer table reaching only the items of the layers that changed.
#include "core/document.h"
#include "core/layer_commands.h"
#include "core/linetypes.h"
#include "view/canvas.h"
#include "view/entity_items.h"
#include "view/theme.h"

#include "dxf/entities.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include "test_main.h"

#include <functional>

namespace test_layer_display {

using namespace korvel;

namespace {

// A canvas at one pixel per drawing unit, without grid or axes, whose window applies the
// layer changes as the main window does.
struct View {
    // Declared before the canvas, so the document is built first and destroyed last, outliving the
    // canvas that points to it.
    Document doc;
    Canvas canvas{&doc};

    View()
    {
        // Without this connection, layer changes would reach no item.
        QObject::connect(&doc, &Document::layers_changed, &canvas, &Canvas::on_layers_changed);
        canvas.show_grid = false;
        canvas.show_axes = false;
        canvas.resize(700, 120);
        // A unit scale flipped in y gives one pixel per drawing unit with y upwards. Centering on
        // x = 300 puts the 600-unit lines across the 700-pixel width.
        canvas.setTransform(QTransform::fromScale(1, -1));
        canvas.centerOn(300, 0);
    }
    // Group codes 62, 370 and 6 give the layer's colour (7), lineweight and linetype. -3 is the
    // DXF default lineweight, and the signal makes the canvas restyle.
    dxf::Entity* layer(const char* name, const char* linetype = "Continuous", int lineweight = -3)
    {
        dxf::Entity* l = doc.dxf_doc().layers()->add(name);
        l->set_int(62, 7, "AcDbLayerTableRecord");
        l->set_int(370, lineweight, "AcDbLayerTableRecord");
        l->set_str(6, linetype, "AcDbLayerTableRecord");
        emit doc.layers_changed();
        return l;
    }
    dxf::Entity* line(const char* layer, double y, double length = 600)
    {
        dxf::Entity* e = dxf::add_line(doc.modelspace(), {0, y, 0}, {length, y, 0});
        e->set_layer(layer);
        emit doc.entity_added(e);
        return e;
    }
    // Null if the entity's item is not a line item.
    QGraphicsLineItem* item(dxf::Entity* e) const { return dynamic_cast<QGraphicsLineItem*>(canvas.items_map.at(e)); }
    QImage shot()
    {
        QImage image(canvas.viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        canvas.viewport()->render(&p);
        return image;
    }
    // Lengths of the inked and blank runs along the row of drawing height `y`, from x = 0 on.
    std::vector<int> runs(const QImage& image, double y)
    {
        const QPoint start = canvas.mapFromScene(QPointF(0, y));
        std::vector<int> out;
        bool ink = true;
        int run = 0;
        for (int x = start.x(); x < image.width(); ++x) {
            const bool here = qGray(image.pixel(x, start.y())) < 160;
            if (here == ink) {
                ++run;
                continue;
            }
            out.push_back(run);
            ink = here;
            run = 1;
        }
        return out;
    }
    void change(const char* name, const std::function<LayerState(LayerState)>& how)
    {
        // capture_layer's result is dereferenced unchecked, so the layer must exist. The command
        // applies `how(before)` and keeps `before` for undo.
        const LayerState before = *capture_layer(doc, name);
        doc.history().add_command(std::make_unique<LayerAttributesCommand>(&doc, name, before, how(before)));
    }
};

}  // namespace

class TestLayerDisplay : public QObject {
    Q_OBJECT

private slots:
    void linetypes_are_painted_with_their_patterns_data()
    {
        QTest::addColumn<QString>("linetype");
        QTest::addColumn<int>("lineweight");
        QTest::newRow("dashed") << "DASHED" << -3;
        QTest::newRow("hidden") << "HIDDEN" << -3;
        QTest::newRow("center") << "CENTER" << -3;
        QTest::newRow("center, 0.50 mm") << "CENTER" << 50;
    }
    void linetypes_are_painted_with_their_patterns()
    {
        QFETCH(QString, linetype);
        QFETCH(int, lineweight);
        View v;
        v.layer("L", qPrintable(linetype), lineweight);
        v.line("L", 0);
        const QImage image = v.shot();
        const std::vector<int> runs = v.runs(image, 0);
        const QVector<qreal> pattern = *linetypes::dash_pattern(linetype);
        // More runs than two full pattern periods are needed, so every run indexed below exists.
        QVERIFY2(runs.size() > std::size_t(2 * pattern.size()), qPrintable(QString::number(runs.size())));
        // Round caps lengthen each dash by the pen's width and shorten each gap as much.
        const double caps = lineweight > 0 ? lineweight / 100.0 * SCREEN_PX_PER_MM : 1.0;
        for (int k = 0; k < 2 * pattern.size(); ++k) {
            // Even runs are dashes and odd ones gaps. At one pixel per unit the pattern lengths
            // compare directly with pixel runs, within 2 pixels.
            const double expected = pattern[k % pattern.size()] + (k % 2 == 0 ? caps : -caps);
            QVERIFY2(std::abs(runs[std::size_t(k)] - expected) <= 2.0,
                     qPrintable(QStringLiteral("run %1: %2 px, expected %3").arg(k).arg(runs[std::size_t(k)]).arg(expected)));
        }
    }

    void a_change_touches_only_the_layer_that_changed()
    {
        View v;
        v.layer("A");
        v.layer("B");
        dxf::Entity* a = v.line("A", 10);
        dxf::Entity* b = v.line("B", 20);
        // A mark on B's item that a restyle would wipe out.
        QPen marked = v.item(b)->pen();
        marked.setColor(Qt::green);
        v.item(b)->setPen(marked);

        v.change("A", [](LayerState s) { return s.with_color(1); });
        QCOMPARE(v.item(a)->pen().color(), theme::aci_to_qcolor(1));
        QCOMPARE(v.item(b)->pen().color(), QColor(Qt::green));

        v.change("A", [](LayerState s) { return s.with_visible(false); });
        QVERIFY(!v.item(a)->isVisible());
        QVERIFY(v.item(b)->isVisible());
        // Not one pixel inked along the hidden line.
        QCOMPARE(v.runs(v.shot(), 10), std::vector<int>{0});
        // Undo reverts only the visibility change, leaving the red colour in place.
        v.doc.history().undo();
        QVERIFY(v.item(a)->isVisible());

        v.change("A", [](LayerState s) { return s.with_locked(true); });
        // Locking makes only A's item unselectable, still without restyling B.
        QVERIFY(!(v.item(a)->flags() & QGraphicsItem::ItemIsSelectable));
        QVERIFY(v.item(b)->flags() & QGraphicsItem::ItemIsSelectable);
        QCOMPARE(v.item(b)->pen().color(), QColor(Qt::green));
    }

    void a_renamed_layer_keeps_its_look_and_follows_its_changes()
    {
        View v;
        v.layer("A", "DASHED");
        dxf::Entity* a = v.line("A", 10);
        // The renamed layer keeps its dashed linetype on the entity's item.
        v.doc.history().add_command(std::make_unique<RenameLayerCommand>(&v.doc, "A", "Axes"));
        QCOMPARE(v.item(a)->pen().style(), Qt::CustomDashLine);
        // Later changes address the layer by its new name and still reach the entity.
        v.change("Axes", [](LayerState s) { s.linetype = "Continuous"; return s.with_color(5); });
        QCOMPARE(v.item(a)->pen().style(), Qt::SolidLine);
        QCOMPARE(v.item(a)->pen().color(), theme::aci_to_qcolor(5));
        // The first undo reverts the restyle and the second the rename, bringing back the dashed
        // linetype and colour 7.
        v.doc.history().undo();
        v.doc.history().undo();
        QCOMPARE(v.item(a)->pen().style(), Qt::CustomDashLine);
        QCOMPARE(v.item(a)->pen().color(), theme::aci_to_qcolor(7));
    }

    void a_deleted_and_restored_layer_styles_its_entities_again()
    {
        View v;
        v.layer("A", "HIDDEN");
        dxf::Entity* e = v.line("A", 10);
        // An entity on a layer the table no longer has is drawn as on no layer.
        v.doc.history().add_command(std::make_unique<DeleteLayerCommand>(&v.doc, "A"));
        QCOMPARE(v.item(e)->pen().style(), Qt::SolidLine);
        v.doc.history().undo();
        QCOMPARE(v.item(e)->pen().style(), Qt::CustomDashLine);
    }
};

KORVEL_TEST_MAIN(TestLayerDisplay)

}  // namespace test_layer_display

#include "test_layer_display.moc"
