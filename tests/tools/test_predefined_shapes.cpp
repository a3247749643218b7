// The predefined shapes tool through a recording context: one click places a reference to the
// shape's block at 100 screen pixels, one undo step, the block made once and kept by the undo,
// the selection tool after; the square that follows the cursor and the messages.
#include "core/document.h"
#include "core/history.h"
#include "core/shapes.h"
#include "core/support_drawing.h"
#include "dxf/operations.h"
#include "support_context.h"
#include "tools/shape_tool.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace test_predefined_shapes {

using namespace korvel;
using namespace korvel::test;

namespace {

// How many blocks of the drawing are shapes' blocks.
int shape_blocks(const Document& doc)
{
    int n = 0;
    // Counts the blocks whose name starts with "SHAPE_"; the bool adds 0 or 1.
    for (const auto& block : doc.dxf_doc().blocks()) n += block->name().starts_with("SHAPE_");
    return n;
}

}  // namespace

class TestPredefinedShapes : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    std::unique_ptr<RecordingContext> context;
    // Made in init, so each case starts with a new tool on a new document.
    std::unique_ptr<ShapeTool> tool;

private slots:
    void init()
    {
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
        tool = std::make_unique<ShapeTool>(context.get());
    }

    // The shape's side is 100 screen pixels divided by the scale; a scale of zero or below falls
    // back to 10 units, and every row's box is centred on the click.
    void one_click_places_the_shape_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<QRectF>("covers");
        QTest::newRow("rectangle at 10 px per unit")
            << "rectangle" << 10.0 << QPointF(5, 5) << QRectF(QPointF(0, 0), QPointF(10, 10));
        // At 0.5 px per unit the side is 200: the box spans 200 wide around x = -100 and 200·√3/2
        // tall around y = 40.
        QTest::newRow("hexagon at 0.5 px per unit")
            << "hexagon" << 0.5 << QPointF(-100, 40) << QRectF(QPointF(-200, 40 - 100 * std::sqrt(3.0) / 2), QPointF(0, 40 + 100 * std::sqrt(3.0) / 2));
        // At 200 px per unit the side is 0.5, so the box is ±0.25 around (1, 2).
        QTest::newRow("circle at 200 px per unit")
            << "circle" << 200.0 << QPointF(1, 2) << QRectF(QPointF(0.75, 1.75), QPointF(1.25, 2.25));
        QTest::newRow("right triangle at 4 px per unit")
            << "right_triangle" << 4.0 << QPointF(0, 0) << QRectF(QPointF(-12.5, -12.5), QPointF(12.5, 12.5));
        // At 1 px per unit the side is 100; this shape spans 100 wide and 60 tall around (10, 10).
        QTest::newRow("double arrow at 1 px per unit")
            << "double_arrow" << 1.0 << QPointF(10, 10) << QRectF(QPointF(-40, -20), QPointF(60, 40));
        QTest::newRow("no view: 10 units") << "rhombus" << 0.0 << QPointF(0, 0) << QRectF(QPointF(-5, -5), QPointF(5, 5));
        // Below zero the fallback is 10 units; the pentagon has its top vertex at y = 5 and its
        // lowest points at -5·cos 36°.
        QTest::newRow("a scale below zero: 10 units")
            << "pentagon" << -3.0 << QPointF(0, 0)
            << QRectF(QPointF(-5 * std::cos(std::numbers::pi / 10), -5 * std::cos(std::numbers::pi / 5)), QPointF(5 * std::cos(std::numbers::pi / 10), 5));
    }

    void one_click_places_the_shape()
    {
        QFETCH(QString, type);
        QFETCH(double, zoom);
        QFETCH(QPointF, click);
        QFETCH(QRectF, covers);
        doc->active_layer = "FORMES";
        context->scale = zoom;
        tool->set_shape_type(type);
        tool->activate();
        tool->mouseMoveEvent(move(click));
        tool->mousePressEvent(press(click));

        const auto inserts = entities_of(*doc, "INSERT");
        QCOMPARE(inserts.size(), std::size_t(1));
        const dxf::Entity* insert = inserts.front();
        // Group 2 names the block: "SHAPE_" followed by the type in upper case.
        QCOMPARE(QString::fromUtf8(insert->get_str(2).value_or("")), "SHAPE_" + type.toUpper());
        QCOMPARE(point_of(insert, 10), click);
        // Applies the same rule as the data rows, so the X and Y scales (groups 41 and 42) both
        // equal the side, and the rotation (group 50) is 0.
        const double side = zoom > 0 ? 100 / zoom : 10;
        QCOMPARE(real_of(insert, 41), side);
        QCOMPARE(real_of(insert, 42), side);
        QCOMPARE(real_of(insert, 50), 0.0);
        QCOMPARE(insert->layer(), std::string_view("FORMES"));
        const auto box = dxf::bounding_box(*insert);
        QVERIFY(box);
        // The tolerance grows with the side, since the box coordinates grow with it.
        const double tol = 1e-9 * std::max(1.0, side);
        QVERIFY2(std::abs(box->min.x - covers.left()) < tol && std::abs(box->min.y - covers.top()) < tol &&
                     std::abs(box->max.x - covers.right()) < tol && std::abs(box->max.y - covers.bottom()) < tol,
                 qPrintable(QString("%1 %2 %3 %4").arg(box->min.x).arg(box->min.y).arg(box->max.x).arg(box->max.y)));

        QCOMPARE(context->history.undo_stack.size(), std::size_t(1));
        QCOMPARE(context->history.undo_label(), QString("Forme"));
        QCOMPARE(context->messages.last(),
                 QString::fromUtf8("Forme « %1 » insérée. Poignées disponibles en sélection.").arg(type));
        QCOMPARE(context->requested_tool, QString("selection"));
        // Placing the shape also clears the preview, and the tool then asks for selection.
        QVERIFY(context->preview.isEmpty());
    }

    void the_block_is_made_once_and_stays_after_the_undo()
    {
        context->scale = 1;
        QCOMPARE(shape_blocks(*doc), 0);
        // Choosing the type makes the block at once, before any click.
        tool->set_shape_type("hexagon");
        QVERIFY(doc->dxf_doc().block("SHAPE_HEXAGON"));
        QCOMPARE(shape_blocks(*doc), 1);
        const dxf::Layout* block = doc->dxf_doc().block("SHAPE_HEXAGON");
        for (int i = 0; i < 2; ++i) {
            tool->activate();
            // Each placement hands back to selection, so the tool is reactivated before each
            // click.
            tool->mousePressEvent(press({100.0 * i, 0}));
        }
        QCOMPARE(entities_of(*doc, "INSERT").size(), std::size_t(2));
        QCOMPARE(shape_blocks(*doc), 1);
        // Both placements reference the same block: no second block is made.
        QCOMPARE(doc->dxf_doc().block("SHAPE_HEXAGON"), block);
        QCOMPARE(block->entities().size(), std::size_t(1));
        // The two undos remove both inserts but keep the block and its single entity.
        context->history.undo();
        context->history.undo();
        QVERIFY(entities_of(*doc, "INSERT").empty());
        QCOMPARE(doc->dxf_doc().block("SHAPE_HEXAGON"), block);
        QCOMPARE(block->entities().size(), std::size_t(1));
        // Redo brings back the most recently undone insert.
        context->history.redo();
        QCOMPARE(entities_of(*doc, "INSERT").size(), std::size_t(1));
    }

    void the_type_is_kept_and_named_as_stored()
    {
        // Activated without a type, the tool uses "rectangle" and makes its block.
        tool->activate();
        QCOMPARE(context->messages.last(), QString::fromUtf8("Forme « rectangle » : cliquez pour la poser."));
        QVERIFY(doc->dxf_doc().block("SHAPE_RECTANGLE"));
        // Chosen while the tool is active: no message, the block is there for the click.
        const qsizetype told = context->messages.size();
        tool->set_sub_mode("rounded_rectangle");
        QCOMPARE(context->messages.size(), told);
        QVERIFY(doc->dxf_doc().block("SHAPE_ROUNDED_RECTANGLE"));
        tool->deactivate();
        // Activated again without a sub-mode (a command name): the last type chosen.
        tool->activate();
        QCOMPARE(context->messages.last(), QString::fromUtf8("Forme « rounded_rectangle » : cliquez pour la poser."));
        tool->mousePressEvent(press({0, 0}));
        QCOMPARE(QString::fromUtf8(entities_of(*doc, "INSERT").front()->get_str(2).value_or("")),
                 QString("SHAPE_ROUNDED_RECTANGLE"));
    }

    // The same square whatever the shape, sized at the zoom of the moment, gone with the tool.
    void the_square_follows_the_cursor_and_the_zoom()
    {
        // An arrow is chosen, but the preview is the same square for every shape.
        tool->set_shape_type("arrow");
        tool->activate();
        context->scale = 10;
        tool->mouseMoveEvent(move({3, 4}));
        // At scale 10 the square is 100 px = 10 units wide around (3, 4), so it runs from (-2, -1)
        // to (8, 9).
        QCOMPARE(context->preview.boundingRect(), QRectF(QPointF(-2, -1), QPointF(8, 9)));
        QCOMPARE(context->preview_pen, PreviewPen::Thin);
        context->scale = 20;
        tool->mouseMoveEvent(move({0, 0}));
        // The square is sized at each move: at scale 20 it is 5 units wide around (0, 0).
        QCOMPARE(context->preview.boundingRect(), QRectF(QPointF(-2.5, -2.5), QPointF(2.5, 2.5)));
        tool->deactivate();
        QVERIFY(context->preview.isEmpty());
    }

    // Nothing is under way: a right click places nothing, and Escape and the right click are left
    // to the view, which gives way to the selection tool.
    void only_the_left_button_places()
    {
        tool->activate();
        // A right press places nothing and records nothing.
        tool->mousePressEvent(right_press({0, 0}));
        QVERIFY(entities_of(*doc, "INSERT").empty());
        QVERIFY(context->history.undo_stack.empty());
        // With nothing under way, cancel, finish and Escape all return false, leaving the view to
        // handle them.
        QVERIFY(!tool->cancel());
        QVERIFY(!tool->finish());
        QVERIFY(!key(*tool, Qt::Key_Escape));
    }
};

KORVEL_TEST_MAIN(TestPredefinedShapes)

}  // namespace test_predefined_shapes

#include "test_predefined_shapes.moc"
