// The text and dimension tools driven through a recording context: the texts typed into the
// context's editor, the dimensions clicked, their messages, previews and undo steps.
#include "core/document.h"
#include "core/history.h"
#include "core/settings.h"
#include "core/support_env.h"
#include "support_context.h"
#include "tools/dimension_tools.h"
#include "tools/text_tools.h"

#include "dxf/dimensions.h"
#include "dxf/entities.h"

#include <QKeyEvent>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>

namespace test_annotation_tools {

using namespace korvel;
using namespace korvel::test;

namespace {

// Walks the modelspace entities in document order and keeps those whose type string equals type
// exactly; the result is empty when none match, and the pointers stay owned by the document.
std::vector<dxf::Entity*> of_type(const Document& doc, std::string_view type)
{
    std::vector<dxf::Entity*> out;
    for (dxf::Entity* e : doc.modelspace().entities())
        if (e->type() == type) out.push_back(e);
    return out;
}

}  // namespace

// Each test slot gets a fresh document and recording context from init, so entities, messages,
// editors and undo steps never carry over from one test to the next.
class TestAnnotationTools : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    // Built in init from doc.get(), so it always refers to the document of the current test.
    std::unique_ptr<RecordingContext> context;

private slots:
    // Runs once before the first test, before any init writes settings.
    void initTestCase() { use_private_settings(); }

    // Zero heights make the text and dimension tools fall back on heights derived from the
    // context's scale, as text_height_setting shows.
    void init()
    {
        settings::set_value("draw/text_height", 0.0);
        settings::set_value("draw/dim_text_height", 0.0);
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
        // The expected text height of 2.0 and the DIMSCALE of 1.8 in the tests below are both
        // worked out at this scale of 10.
        context->scale = 10.0;
    }

    void single_line_makes_a_text()
    {
        TextTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(),
                 QString::fromUtf8("Texte : cliquez à l'endroit voulu, tapez, Entrée valide (Maj+Entrée = nouvelle ligne)."));
        // The click opens exactly one editor at the clicked point, with the height of 2.0 that the
        // scale of 10 gives.
        tool.mousePressEvent(press({3, 4}));
        QVERIFY(tool.editing());
        QCOMPARE(context->editors.size(), std::size_t(1));
        QCOMPARE(context->editors[0].position, QPointF(3, 4));
        QCOMPARE(context->editors[0].height, 2.0);
        // A press while typing neither commits nor opens another editor.
        tool.mousePressEvent(press({50, 50}));
        QCOMPARE(context->editors.size(), std::size_t(1));
        // The spaces at both ends survive into the TEXT entity, whereas line breaks at the ends
        // are dropped in the multiline rows.
        QVERIFY(context->type_text("  Séjour  "));
        QVERIFY(!tool.editing());
        const auto texts = of_type(*doc, "TEXT");
        QCOMPARE(texts.size(), std::size_t(1));
        // Group 1 holds the string; it is dereferenced, so a TEXT without group 1 would fail the
        // test rather than compare.
        const std::string_view written = *texts[0]->get_str(1);
        QCOMPARE(QString::fromUtf8(written.data(), qsizetype(written.size())), QString::fromUtf8("  Séjour  "));
        QCOMPARE(texts[0]->get_real(40), std::optional<double>(2.0));
        QCOMPARE(texts[0]->get_point(10)->x, 3.0);
        // A new text goes on layer "0".
        QCOMPARE(texts[0]->layer(), std::string("0"));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Texte inséré (hauteur 2.000)."));
        QCOMPARE(context->history.undo_label(), QString("Texte"));
        // The tool stays: the next click opens a new editor.
        tool.mousePressEvent(press({0, 0}));
        QCOMPARE(context->editors.size(), std::size_t(2));
        // One undo removes the whole text, so the insertion is a single undo step.
        context->history.undo();
        QVERIFY(of_type(*doc, "TEXT").empty());
    }

    // Each row picks TextTool or MTextTool and pairs the typed string with the text read back. In
    // the first two rows, typing a line break in the single-line tool yields an MTEXT. Breaks at
    // either end are dropped, so "\n\nA\nB\n" keeps "A\nB". Braces and a backslash come back
    // unchanged through mtext_plain_text.
    void line_breaks_make_a_multiline_text_data()
    {
        QTest::addColumn<bool>("multiline_tool");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("two lines") << false << "Note\nsecond line" << "Note\nsecond line";
        QTest::newRow("breaks at the ends go") << false << "\n\nA\nB\n" << "A\nB";
        QTest::newRow("multiline tool, one line") << true << "Seule" << "Seule";
        QTest::newRow("braces and backslash") << true << "a{b}\\c\nd" << "a{b}\\c\nd";
    }
    void line_breaks_make_a_multiline_text()
    {
        QFETCH(bool, multiline_tool);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // MTextTool is held through a unique_ptr to TextTool, so both rows drive the same
        // interface.
        std::unique_ptr<TextTool> tool =
            multiline_tool ? std::make_unique<MTextTool>(context.get()) : std::make_unique<TextTool>(context.get());
        tool->activate();
        if (multiline_tool)
            QCOMPARE(context->messages.last(),
                     QString::fromUtf8("Texte multiligne : Maj+Entrée pour passer à la ligne, Entrée pour valider."));
        tool->mousePressEvent(press({10, 20}));
        context->type_text(typed);
        QVERIFY(of_type(*doc, "TEXT").empty());
        const auto mtexts = of_type(*doc, "MTEXT");
        QCOMPARE(mtexts.size(), std::size_t(1));
        const dxf::Entity& m = *mtexts[0];
        QCOMPARE(QString::fromStdString(dxf::mtext_plain_text(m)), kept);
        // Group 71 is 7 and group 40 is 2.0 in every row.
        QCOMPARE(m.get_int(71), std::optional<std::int64_t>(7));
        QCOMPARE(m.get_real(40), std::optional<double>(2.0));
        // Bottom left under the last line: the first line stays where it was typed.
        const double lines = double(kept.count('\n') + 1);
        QCOMPARE(m.get_point(10)->x, 10.0);
        // The y is compared within 1e-9 because it is computed from the line pitch.
        QVERIFY(std::abs(m.get_point(10)->y - (20 - (lines - 1) * dxf::MTEXT_LINE_PITCH * 2.0)) < 1e-9);
        QCOMPARE(context->history.undo_label(), QString("Texte"));
    }

    void nothing_typed_or_abandoned_makes_nothing()
    {
        TextTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 0}));
        const int said = context->messages.size();
        // Typing only line breaks counts as typing nothing: no message is added and no entity is
        // created.
        context->type_text("\n\n");
        QCOMPARE(context->messages.size(), said);
        QVERIFY(doc->modelspace().entities().empty());

        tool.mousePressEvent(press({0, 0}));
        // The || calls cancel only when Escape is not handled, so either path must end the editing
        // with the same message.
        QVERIFY(key(tool, Qt::Key_Escape) || tool.cancel());
        QCOMPARE(context->messages.last(), QString::fromUtf8("Texte annulé."));
        QVERIFY(!context->editors.back().open);
        QVERIFY(!tool.cancel());   // nothing under way: the canvas leaves the tool

        tool.mousePressEvent(press({0, 0}));
        // Deactivating while an editor is open closes it without committing anything.
        tool.deactivate();
        QVERIFY(!context->editors.back().open);
        QVERIFY(doc->modelspace().entities().empty());
        // None of the three abandoned attempts leaves an undo step.
        QVERIFY(context->history.undo_stack.empty());
    }

    // A non-zero text height setting is used as is, for example 250. With a setting of 0 and scale
    // 0, the text height is 2.5 and the automatic dimension height is also 2.5. At scale 9, the
    // automatic dimension height is 2.0. A dimension height setting of 3.0 overrides the scale.
    void text_height_setting()
    {
        TextTool tool(context.get());
        settings::set_value("draw/text_height", 250.0);
        QCOMPARE(tool.text_height(), 250.0);
        settings::set_value("draw/text_height", 0.0);
        context->scale = 0;
        QCOMPARE(tool.text_height(), 2.5);
        DimensionTool dim(context.get());
        QCOMPARE(dim.auto_text_height(), 2.5);
        context->scale = 9;
        QCOMPARE(dim.auto_text_height(), 2.0);
        settings::set_value("draw/dim_text_height", 3.0);
        QCOMPARE(dim.auto_text_height(), 3.0);
    }

    // In both rows the measured length is 10, the offset along the dimension's direction at 0 or
    // 90 degrees, not the straight distance from (0,0) to p2.
    void linear_dimension_data()
    {
        QTest::addColumn<QPointF>("p2");
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("length");
        QTest::newRow("horizontal") << QPointF(10, 3) << 0.0 << 10.0;
        QTest::newRow("vertical") << QPointF(3, 10) << 90.0 << 10.0;
    }
    void linear_dimension()
    {
        QFETCH(QPointF, p2);
        QFETCH(double, angle);
        QFETCH(double, length);
        DimensionTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString::fromUtf8("Cotation linéaire : cliquez le premier point de mesure."));
        tool.mousePressEvent(press({0, 0}));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Cliquez le deuxième point de mesure."));
        // The preview follows the cursor, and the tooltip shows the distance from the first point
        // with two decimals: hypot(3, 4) = 5.00.
        tool.mouseMoveEvent(move({3, 4}));
        QCOMPARE(context->preview.currentPosition(), QPointF(3, 4));
        QCOMPARE(*context->tooltip, QString("5.00"));
        tool.mousePressEvent(press(p2));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Cliquez pour placer la ligne de cote."));
        tool.mouseMoveEvent(move({-5, -5}));
        // After the second point, the tooltip shows the straight distance between the two measured
        // points, for example hypot(10, 3) ≈ 10.44 in the horizontal row, while the stored
        // measurement is 10.
        QCOMPARE(*context->tooltip, QString("Cote : ") + context->format_length(std::hypot(p2.x(), p2.y())));
        // The third click places the dimension line and clears both the preview and the tooltip.
        tool.mousePressEvent(press({-5, -5}));
        QVERIFY(context->preview.isEmpty());
        QVERIFY(!context->tooltip);
        const auto dims = of_type(*doc, "DIMENSION");
        QCOMPARE(dims.size(), std::size_t(1));
        // Group 50 holds the dimension's angle in degrees: 0 for the horizontal row and 90 for the
        // vertical one.
        QCOMPARE(dims[0]->get_real(50), std::optional<double>(angle));
        QVERIFY(std::abs(dxf::dimension_measurement(*dims[0]) - length) < 1e-9);
        // 18 pixels at 10 pixels per unit.
        QVERIFY(qFuzzyCompare(dxf::dimension_var(*dims[0], "DIMSCALE"), 1.8));
        QCOMPARE(context->history.undo_label(), QString("Cotation"));
        // After placing, the tool is back at its first prompt with no points, ready for the next
        // dimension.
        QCOMPARE(context->messages.last(), QString::fromUtf8("Cotation linéaire : cliquez le premier point de mesure."));
        QVERIFY(tool.points.empty());
        context->history.undo();
        QVERIFY(of_type(*doc, "DIMENSION").empty());
    }

    void linear_dimension_cancelled()
    {
        DimensionTool tool(context.get());
        tool.activate();
        // With no point clicked, Escape is not handled and returns false.
        QVERIFY(!key(tool, Qt::Key_Escape));
        tool.mousePressEvent(press({0, 0}));
        tool.mousePressEvent(press({5, 0}));
        QVERIFY(key(tool, Qt::Key_Escape));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Cotation annulée."));
        QVERIFY(tool.points.empty());
        QVERIFY(context->preview.isEmpty());
        // After a cancel, three fresh clicks still make exactly one dimension.
        tool.mousePressEvent(press({0, 0}));
        tool.mousePressEvent(press({5, 0}));
        tool.mousePressEvent(press({5, 5}));
        QCOMPARE(of_type(*doc, "DIMENSION").size(), std::size_t(1));
    }

    void angular_dimension()
    {
        AngularDimensionTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString::fromUtf8("Cotation angulaire : cliquez le sommet de l'angle."));
        const QStringList prompts{QString::fromUtf8("Cotation angulaire : cliquez le premier côté."),
                                  QString::fromUtf8("Cotation angulaire : cliquez le second côté."),
                                  QString::fromUtf8("Cotation angulaire : cliquez pour placer la cote.")};
        // The clicks are the vertex (0,0) and the two sides towards (10,0) and (0,10).
        const QPointF clicks[] = {{0, 0}, {10, 0}, {0, 10}};
        // After each of the first three clicks, moving the cursor shows neither a preview nor a
        // tooltip, and no dimension is created until the placement click.
        for (int i = 0; i < 3; ++i) {
            tool.mousePressEvent(press(clicks[i]));
            tool.mouseMoveEvent(move({7, 7}));
            QCOMPARE(context->messages.last(), prompts[i]);
            QVERIFY(context->preview.isEmpty());
            QVERIFY(!context->tooltip);
            QVERIFY(of_type(*doc, "DIMENSION").empty());
        }
        tool.mousePressEvent(press({-4, -4}));
        const auto dims = of_type(*doc, "DIMENSION");
        QCOMPARE(dims.size(), std::size_t(1));
        // With the placement at (-4,-4), outside the 90-degree opening between the two sides, the
        // measurement is 270.
        QVERIFY(std::abs(dxf::dimension_measurement(*dims[0]) - 270) < 1e-9);
        QCOMPARE(context->history.undo_label(), QString("Cotation"));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Cotation angulaire : cliquez le sommet de l'angle."));

        // Sides on one line, the same way: no angle.
        for (QPointF p : {QPointF(0, 0), QPointF(5, 0), QPointF(10, 0)}) tool.mousePressEvent(press(p));
        // The collinear sides log a Qt warning that begins with this text; ignoreMessage makes the
        // test expect that warning instead of printing it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cotation angulaire impossible : "));
        tool.mousePressEvent(press({3, 3}));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Cotation angulaire impossible."));
        QCOMPARE(of_type(*doc, "DIMENSION").size(), std::size_t(1));
        // The refusal clears the clicked points and leaves only the first dimension.
        QVERIFY(tool.points.empty());

        tool.mousePressEvent(press({0, 0}));
        QVERIFY(tool.cancel());
        QCOMPARE(context->messages.last(), QString::fromUtf8("Cotation annulée."));
        // With no click under way, cancel returns false.
        QVERIFY(!tool.cancel());
    }
};

KORVEL_TEST_GUILESS_MAIN(TestAnnotationTools)

}  // namespace test_annotation_tools

#include "test_annotation_tools.moc"
