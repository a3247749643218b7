/*
 * Tests how scene items are built from a drawing. A generated drawing with every drawn kind,
 * hidden and locked layers and several linetypes is built on one thread and on two, and the
 * results are compared item by item, and also against each entity built alone. A second drawing
 * holds block references that insert themselves. For it, the tests check that the failures are
 * printed in drawing order and left out, and that the canvas's maps, entity layer and scene
 * stacking keep drawing order. Helpers turn items into comparable text and capture printed
 * messages, and init() resets the theme and that capture before each test.
 */
#include "core/document.h"
#include "core/support_env.h"
#include "support_hatch.h"
#include "view/canvas.h"
#include "view/entity_items.h"
#include "view/entity_layer.h"
#include "view/entity_style.h"
#include "view/scene_build.h"
#include "view/theme.h"

#include "dxf/dimensions.h"
#include "dxf/drawing.h"
#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QGraphicsScene>
#include <QTest>

#include "test_main.h"

#include <memory>

namespace test_scene_build {

using namespace korvel;

namespace {

// Points in the plane: z is always 0.
dxf::Vec3 v(double x, double y) { return {x, y, 0}; }

// Writes the colour as group 62 and the flags as group 70 on the layer table record; fill gives
// CACHE a negative colour and VERROU flag 4, and the first test counts exactly these layers'
// entities as hidden and locked.
dxf::Entity* add_layer(Document& d, const char* name, int color, int flags)
{
    dxf::Entity* l = d.dxf_doc().layers()->add(name);
    l->set_int(62, color, "AcDbLayerTableRecord");
    l->set_int(70, flags, "AcDbLayerTableRecord");
    return l;
}

// A drawing large enough to be built on two threads: every drawn kind, on layers shown,
// hidden and locked, in colours and linetypes of their own or their layer's; every
// `failing_every`-th entity (none when 0) a reference to a block that contains itself.
std::vector<dxf::Entity*> fill(Document& doc, std::size_t count, std::size_t failing_every = 0)
{
    add_layer(doc, "MURS", 1, 0);
    add_layer(doc, "CACHE", -3, 0);
    add_layer(doc, "VERROU", 5, 4);
    dxf::Layout& msp = doc.modelspace();
    dxf::Layout& door = dxf::new_block(doc.dxf_doc(), "PORTE", v(1, 0));
    dxf::add_line(door, v(0, 0), v(0, 9));
    dxf::add_arc(door, v(0, 0), 9, 0, 90);
    dxf::add_text(door, "P", v(2, 2), 1.0);
    // BOUCLE contains a reference to itself, so every insert of it fails to build.
    dxf::Layout& loop = dxf::new_block(doc.dxf_doc(), "BOUCLE");
    dxf::add_line(loop, v(0, 0), v(1, 1));
    dxf::add_blockref(loop, "BOUCLE", v(1, 0));
    const char* layers[] = {"0", "MURS", "CACHE", "VERROU"};
    const char* linetypes[] = {"BYLAYER", "DASHED", "CENTER", "CONTINUOUS"};
    std::vector<dxf::Entity*> out;
    // Each pass pushes one entity, so i equals out.size() at the start of every pass; rows hold 50
    // entities, e.g. i = 123 sits at x = 23·20 = 460, y = 2·15 = 30.
    for (std::size_t i = 0; out.size() < count; ++i) {
        const double x = double(i % 50) * 20, y = double(i / 50) * 15;
        dxf::Entity* e = nullptr;
        // With failing_every = 97, i = 96, 193, 290 and so on become BOUCLE references in place of
        // their kind, so every kind still appears between failures.
        if (failing_every && i % failing_every == failing_every - 1) e = dxf::add_blockref(msp, "BOUCLE", v(x, y));
        else switch (i % 9) {
            case 0: e = dxf::add_line(msp, v(x, y), v(x + 12, y + 5)); break;
            case 1: e = dxf::add_circle(msp, v(x + 5, y + 5), 3 + double(i % 4)); break;
            case 2: e = dxf::add_arc(msp, v(x, y), 6, double(i % 90), 200); break;
            case 3: e = dxf::add_text(msp, i % 2 ? "Pièce" : "Cuisine 12 m²", v(x, y), 2.0, double(i % 30)); break;
            case 4: e = dxf::add_mtext(msp, "Séjour\\PNord", v(x, y), 1.5); break;
            case 5:
                e = dxf::add_lwpolyline(msp, {{x, y, 0, 0, 0.4}, {x + 8, y, 0, 0, 0}, {x + 8, y + 6, 0, 0, 0}},
                                        i % 2 == 0);
                break;
            case 6: e = test::add_hatch(msp, i % 2 == 0, 0.5, {test::square(x, y, 10)}); break;
            case 7: e = dxf::add_blockref(msp, "PORTE", v(x, y), 1.0 + double(i % 3), 1.0, double(i % 4) * 90); break;
            default: e = dxf::add_linear_dimension(msp, v(x, y + 8), v(x, y), v(x + 10, y), 0); break;
        }
        // Layers cycle with every entity (i % 4 == 2 is CACHE, 3 is VERROU), linetypes with every
        // four, and every seventh entity gets its own colour in 1..250, e.g. i = 259 gets 259 %
        // 250 + 1 = 10.
        e->set_layer(layers[i % 4]);
        e->set_linetype(linetypes[(i / 4) % 4]);
        if (i % 7 == 0) e->set_color(int(i % 250) + 1);
        out.push_back(e);
    }
    return out;
}

// The dash pattern is read only for non-solid pens, so solid pens print empty brackets.
QString pen_text(const QPen& pen)
{
    QStringList dashes;
    if (pen.style() != Qt::SolidLine)
        for (qreal d : pen.dashPattern()) dashes << QString::number(d);
    return QStringLiteral("pen %1 %2 %3 %4 [%5]")
        .arg(pen.color().name(QColor::HexArgb))
        .arg(pen.widthF())
        .arg(int(pen.style()))
        .arg(pen.isCosmetic())
        .arg(dashes.join(','));
}

// Everything an item shows and how it answers: kind, flags, visibility, place, geometry, style,
// and the same for a group's content.
QString describe(const QGraphicsItem& item)
{
    const QRectF b = item.sceneBoundingRect();
    QString d = QStringLiteral("%1 f%2 v%3 (%4 %5 %6 %7)")
                    .arg(item.type())
                    .arg(int(item.flags()))
                    .arg(item.isVisible())
                    .arg(b.x())
                    .arg(b.y())
                    .arg(b.width())
                    .arg(b.height());
    // An item may match several casts; each match appends its part in this order and group content
    // recurses in braces, so equal strings mean equal item trees.
    if (auto* shape = dynamic_cast<const QAbstractGraphicsShapeItem*>(&item))
        d += ' ' + pen_text(shape->pen()) + ' ' + shape->brush().color().name(QColor::HexArgb) + ' ' +
             QString::number(int(shape->brush().style()));
    if (auto* line = dynamic_cast<const QGraphicsLineItem*>(&item)) d += ' ' + pen_text(line->pen());
    if (auto* hatch = dynamic_cast<const HatchItem*>(&item)) d += ' ' + pen_text(hatch->pattern_pen());
    if (auto* text = dynamic_cast<const TextItem*>(&item))
        d += ' ' + text->text() + ' ' + text->color().name() + QStringLiteral(" w%1").arg(text->boundingRect().width());
    if (auto* group = dynamic_cast<const GroupItem*>(&item))
        for (const auto& child : group->content()) d += " {" + describe(*child) + '}';
    return d;
}

// Owns the built items: nothing else in these tests deletes them, so the destructor deletes each
// one.
struct Built {
    BuiltItems built;
    ~Built()
    {
        for (const auto& [item, bounds] : built.items) delete item;
    }
};

// The messages printed meanwhile.
class Messages {
public:
    // Capture starts on construction and the previous handler comes back on destruction; the list
    // is static, which is why init() clears it.
    Messages() { previous_ = qInstallMessageHandler(&Messages::handle); }
    ~Messages() { qInstallMessageHandler(previous_); }
    static QStringList& list()
    {
        static QStringList l;
        return l;
    }

private:
    // Type and context are dropped; only the text is compared.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) { list() << text; }
    QtMessageHandler previous_;
};

}  // namespace

class TestSceneBuild : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }
    void init()
    {
        // A fixed theme keeps colours the same in every test.
        theme::set_current("light");
        Messages::list().clear();
    }

    // Two threads build the same items as one, in the drawing's order, and say how far they are;
    // the same as an entity added alone gets.
    void two_threads_build_what_one_builds()
    {
        Document doc;
        const std::vector<dxf::Entity*> entities = fill(doc, 3 * THREADED_BUILD_MIN);
        const auto& all = doc.modelspace().entities();
        std::vector<double> steps;
        // One thread without a progress callback, then two threads recording each fraction they
        // report.
        Built one{build_scene_items(all, StyleOptions{SCREEN_PX_PER_MM}, {}, 1)};
        Built two{build_scene_items(all, StyleOptions{SCREEN_PX_PER_MM}, [&](double f) { steps.push_back(f); }, 2)};
        QCOMPARE(one.built.entities.size(), entities.size());
        QCOMPARE(two.built.entities.size(), entities.size());
        QCOMPARE(two.built.items.size(), entities.size());
        QCOMPARE(two.built.extent, one.built.extent);
        int hidden = 0, locked = 0, dashed = 0;
        for (std::size_t i = 0; i < entities.size(); ++i) {
            QCOMPARE(one.built.entities[i], entities[i]);
            QCOMPARE(two.built.entities[i], entities[i]);
            const auto& [a, a_bounds] = one.built.items[i];
            const auto& [b, b_bounds] = two.built.items[i];
            // The bounds stored beside each item must be its scene bounding rect.
            QCOMPARE(b_bounds, b->sceneBoundingRect());
            QCOMPARE(describe(*b), describe(*a));
            // Built alone with default style options, given its layer state and the
            // ItemHasNoContents flag the build sets, it must describe exactly like the threaded
            // item.
            const std::unique_ptr<QGraphicsItem> alone(build_entity_item(*entities[i], StyleOptions{}));
            apply_layer_state(*entities[i], alone.get());
            alone->setFlag(QGraphicsItem::ItemHasNoContents);
            QCOMPARE(describe(*b), describe(*alone));
            // What joining the canvas asks of an item is already done.
            QVERIFY(b->flags() & QGraphicsItem::ItemHasNoContents);
            hidden += !b->isVisible();
            locked += !(b->flags() & QGraphicsItem::ItemIsSelectable);
            if (auto* line = dynamic_cast<const QGraphicsLineItem*>(b))
                dashed += line->pen().style() == Qt::CustomDashLine;
        }
        // The drawing's layer states and linetypes were all met.
        QCOMPARE(hidden, int(entities.size() / 4));
        // Layers cycle over four, so CACHE hides and VERROU locks a quarter of the entities each.
        QCOMPARE(locked, int(entities.size() / 4));
        QVERIFY(dashed > 0);
        // Progress is reported, never goes back and ends at no more than 1.
        QVERIFY(!steps.empty());
        QVERIFY(std::is_sorted(steps.begin(), steps.end()));
        QVERIFY(steps.back() <= 1.0);
        QVERIFY(Messages::list().isEmpty());
    }

    // Failures on either thread are each printed once, in the drawing's order, and their
    // entities left out; the canvas's maps, layer and scene follow the drawing's order.
    // Each building thread measures texts with a font of its own: a copy of the shared font
    // would share its engine between the threads.
    void text_widths_measure_with_a_font_of_their_own()
    {
        const TextWidths widths;
        // Equal but not sharing data: the measuring font is its own object, not a copy of
        // TextItem's.
        QVERIFY(!widths.font().isCopyOf(TextItem::font()));
        QCOMPARE(widths.font(), TextItem::font());
        TextWidths measured;
        // Widths measured through TextWidths must equal the shared font's own metrics.
        QCOMPARE(measured.width("Séjour 24,5 m²"), QFontMetricsF(TextItem::font()).horizontalAdvance("Séjour 24,5 m²"));
    }

    void failures_are_reported_in_order_and_skipped()
    {
        const Messages messages;
        Document doc;
        // Every 97th entity is a BOUCLE reference, which must fail and be skipped.
        const std::vector<dxf::Entity*> entities = fill(doc, 3 * THREADED_BUILD_MIN, 97);
        Canvas canvas(&doc);
        // The canvas builds its items on this signal, and every check below relies on it.
        emit doc.document_loaded();
        std::vector<dxf::Entity*> drawn;
        QStringList expected;
        for (dxf::Entity* e : entities) {
            // Group 2 holds an insert's block name; the default keeps entities without one, and
            // only the BOUCLE inserts match.
            if (e->get_str(2).value_or("") == "BOUCLE")
                expected << QStringLiteral("Affichage impossible pour INSERT : le bloc BOUCLE s'insère lui-même");
            else drawn.push_back(e);
        }
        QVERIFY(expected.size() > 50);
        QCOMPARE(Messages::list(), expected);
        QCOMPARE(canvas.items_map.size(), drawn.size());
        QCOMPARE(canvas.entity_from_item.size(), drawn.size());
        std::vector<QGraphicsItem*> in_order;
        for (dxf::Entity* e : drawn) {
            QGraphicsItem* item = canvas.items_map.at(e);
            QCOMPARE(canvas.entity_from_item.at(item), e);
            QCOMPARE(item->scene(), canvas.scene);
            // The layer's queries return only visible items, so hidden CACHE items are left out of
            // the expected order.
            if (item->isVisible()) in_order.push_back(item);
        }
        QCOMPARE(entity_layer(canvas.scene).size(), drawn.size());
        QCOMPARE(entity_layer(canvas.scene).items_in(canvas.scene->sceneRect()), in_order);
        QList<QGraphicsItem*> scene_order;
        // Stacking order, filtered to entity items, must follow the drawing.
        for (QGraphicsItem* item : canvas.scene->items(Qt::AscendingOrder))
            if (canvas.entity_from_item.count(item)) scene_order << item;
        QCOMPARE(scene_order.size(), qsizetype(drawn.size()));
        for (qsizetype i = 0; i < scene_order.size(); ++i) QCOMPARE(scene_order[i], canvas.items_map.at(drawn[i]));
        // A part of the drawing finds its items in order too.
        const QRectF part(100, 100, 200, 150);
        std::vector<QGraphicsItem*> meeting;
        for (QGraphicsItem* item : in_order) {
            const QRectF b = item->sceneBoundingRect();
            // The edges are closed, so a box touching the part's border counts as meeting it.
            if (b.left() <= part.right() && part.left() <= b.right() && b.top() <= part.bottom() &&
                part.top() <= b.bottom())
                meeting.push_back(item);
        }
        QVERIFY(meeting.size() > 20);
        QCOMPARE(entity_layer(canvas.scene).items_in(part), meeting);
    }
};

KORVEL_TEST_MAIN(TestSceneBuild)

}  // namespace test_scene_build

#include "test_scene_build.moc"
