// The in-place text editor: placed as the text it types, its keys, its one closing; and a text of
// the drawing changed by a double click, in one undo step.
#include "core/document.h"
#include "core/support_env.h"
#include "view/canvas.h"
#include "view/entity_items.h"
#include "view/inplace_text.h"
#include "view/theme.h"
#include "tools/text_tools.h"

#include "dxf/entities.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>

namespace test_inplace_text {

using namespace korvel;

namespace {

// Collects every text passed to the commit callback and counts the cancel callbacks, so a test can
// check that an editor closed exactly once and in which way.
struct Calls {
    QStringList commits;
    int cancels = 0;
};

// Shows, activates and focuses the canvas so that key clicks sent to it reach the scene's focus
// item; callers still wait with qWaitForWindowActive before typing.
std::unique_ptr<Canvas> shown_canvas(Document& doc)
{
    auto c = std::make_unique<Canvas>(&doc);
    c->resize(800, 600);
    c->show();
    c->activateWindow();
    c->setFocus();
    return c;
}

// Opens an editor at drawing point (10, 20) with a height of 5 units. Both callbacks capture
// `calls` by reference, so it must outlive the editor.
InPlaceTextEditor* open_editor(Canvas& c, Calls& calls, const QString& content = {}, double rotation = 0)
{
    return new InPlaceTextEditor(
        c.scene, {10, 20}, 5, content, [&calls](const QString& text) { calls.commits << text; },
        [&calls] { ++calls.cancels; }, rotation);
}

// Exact mapped points are compared, so the tolerance is far below any drawing unit.
bool near(QPointF a, QPointF b) { return QLineF(a, b).length() < 1e-9; }

// Maps the drawing point through the view transform to a viewport pixel. The event is sent
// synchronously, so the canvas has handled it by the time this returns.
void double_click(Canvas& c, QPointF drawing_point)
{
    const QPointF pixel = c.viewportTransform().map(drawing_point);
    QMouseEvent event(QEvent::MouseButtonDblClick, pixel, c.viewport()->mapToGlobal(pixel), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c.viewport(), &event);
}

}  // namespace

class TestInplaceText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    void the_editor_sits_where_the_text_will_be_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QPointF>("capitals_top");
        // Drawing y grows upwards: level, the capitals' top lies 5 units above the baseline start,
        // at (10, 25); turned a quarter to the left, "up" for the letters points to -x, giving (5,
        // 20).
        QTest::newRow("level") << 0.0 << QPointF(10, 25);
        QTest::newRow("turned a quarter") << 90.0 << QPointF(5, 20);
    }
    void the_editor_sits_where_the_text_will_be()
    {
        QFETCH(double, rotation);
        QFETCH(QPointF, capitals_top);
        Document doc;
        auto c = shown_canvas(doc);
        // Focus and activation checks below only hold once the window is really active.
        QVERIFY(QTest::qWaitForWindowActive(c.get()));
        Calls calls;
        InPlaceTextEditor* editor = open_editor(*c, calls, "Ab", rotation);
        // Item coordinates are in pixels of the editor's own font, with the baseline at y =
        // ascent, so its metrics locate the baseline.
        const QFontMetricsF metrics(editor->font());
        const double ascent = metrics.ascent();
        // The baseline starts at the position; the capitals (measured on their outline, as the
        // view's texts are) are the height, 5 units.
        QVERIFY(near(editor->mapToScene(QPointF(0, ascent)), {10, 20}));
        // Climbing TextItem::cap_height() from the baseline must land on the capitals' top. This
        // ties the editor's scale to the 5-unit height.
        QVERIFY(near(editor->mapToScene(QPointF(0, ascent - TextItem::cap_height())), capitals_top));
        // The text runs along its direction: to the right, or upwards when turned.
        const QPointF along = editor->mapToScene(QPointF(100, ascent)) - QPointF(10, 20);
        // A point 100 font pixels along the baseline must move only along +x when level, or only
        // along +y when turned.
        QVERIFY(rotation == 0 ? along.x() > 0 && std::abs(along.y()) < 1e-9 : along.y() > 0 && std::abs(along.x()) < 1e-9);
        QCOMPARE(editor->defaultTextColor(), theme::color("selection"));
        QCOMPARE(c->scene->focusItem(), editor);
        // The cursor stands after the last of the two given letters, so typing appends.
        QCOMPARE(editor->textCursor().position(), 2);
        // The editor is stacked above the snap marker, which therefore cannot hide it.
        QVERIFY(editor->zValue() > c->snap_marker->zValue());
    }

    // Editing a justified, widened, slanted or mirrored text shows the letters over the drawn ones.
    void the_editor_covers_the_drawn_text_data()
    {
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<double>("width_factor");
        QTest::addColumn<double>("oblique");
        QTest::addColumn<int>("mirror");
        QTest::newRow("left baseline") << 0 << 0 << 1.0 << 0.0 << 0;
        QTest::newRow("right top, narrow") << 2 << 3 << 0.7 << 0.0 << 0;
        QTest::newRow("centre middle, slanted") << 1 << 2 << 1.0 << 15.0 << 0;
        QTest::newRow("fit") << 5 << 0 << 1.0 << 0.0 << 0;
        QTest::newRow("backward, upside down") << 0 << 0 << 1.0 << 0.0 << 6;
    }
    void the_editor_covers_the_drawn_text()
    {
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(double, width_factor);
        QFETCH(double, oblique);
        QFETCH(int, mirror);
        Document doc;
        auto c = shown_canvas(doc);
        QVERIFY(QTest::qWaitForWindowActive(c.get()));
        // DXF group codes set the layout: 72 horizontal and 73 vertical justification, 41 width
        // factor, 51 oblique angle, 71 generation flags (2 backward, 4 upside down, so 6 is both)
        // and 11 the second alignment point.
        dxf::Entity* t = dxf::add_text(doc.modelspace(), "Repère", {10, 20, 0}, 3.0, 30.0);
        t->set_int(72, horizontal);
        t->set_int(73, vertical);
        t->set_real(41, width_factor);
        t->set_real(51, oblique);
        t->set_int(71, mirror);
        t->set_point(11, {60, 40, 0});
        // The canvas builds the entity's item on this signal; items_map has no entry for `t`
        // before it.
        emit doc.entity_added(t);
        // Taken before the editor opens, while the drawn item still has its normal placement.
        const QTransform drawn = c->items_map.at(t)->sceneTransform();
        InPlaceTextEditor* editor = edit_text_entity(*c, t);
        QVERIFY(editor);
        const QFontMetricsF metrics(editor->font());
        const double width = metrics.horizontalAdvance("Repère");
        // Baseline start, baseline end and the capitals' top at the end fix position, direction,
        // width, slant and mirroring together. Both transforms are applied to the same item-space
        // points, so they must agree point for point.
        for (const QPointF corner : {QPointF(0, metrics.ascent()), QPointF(width, metrics.ascent()),
                                     QPointF(width, metrics.ascent() - metrics.capHeight())})
            QVERIFY(QLineF(editor->mapToScene(corner), drawn.map(corner)).length() < 1e-6);
        // Closes without committing, leaving the entity as it was.
        editor->cancel();
    }

    // A wrapped multi-line text standing on its last line: the editor starts at its first drawn
    // line and wraps as it does.
    void the_editor_starts_on_a_wrapped_text_first_line()
    {
        Document doc;
        auto c = shown_canvas(doc);
        QVERIFY(QTest::qWaitForWindowActive(c.get()));
        dxf::Entity* m = dxf::add_mtext(doc.modelspace(), "Mur porteur en briques pleines", {10, 20, 0}, 2.0, 7);
        // For MTEXT, group code 41 is the wrapping width. At 20 units it is narrower than the
        // sentence at height 2, so the drawn text breaks into lines.
        m->set_real(41, 20.0);
        emit doc.entity_added(m);
        const auto* drawn = dynamic_cast<const TextItem*>(c->items_map.at(m));
        QVERIFY(drawn && drawn->text().contains('\n'));
        InPlaceTextEditor* editor = edit_text_entity(*c, m);
        QVERIFY(editor);
        // Start of the first drawn line's baseline in the scene. Because the text stands on its
        // last line, that point lies above the insertion point (y > 20).
        const QPointF first = drawn->sceneTransform().map(QPointF(0, TextItem::ascent()));
        QVERIFY(QLineF(editor->mapToScene(QPointF(0, QFontMetricsF(editor->font()).ascent())), first).length() < 1e-6);
        QVERIFY(first.y() > 20);
        // More than one and a half lines tall shows that the editor wraps like the drawn text.
        QVERIFY(editor->boundingRect().height() > 1.5 * QFontMetricsF(editor->font()).height());
        editor->cancel();
    }

    void keys_close_the_editor_once_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QStringList>("commits");
        QTest::addColumn<int>("cancels");
        QTest::newRow("Return validates") << "Cote" << false << QStringList{"Cote"} << 0;
        // "|" separates typed lines. Shift+Return inserts a newline instead of closing, so a
        // single commit carries "A\nB".
        QTest::newRow("Shift+Return new line") << "A|B" << false << QStringList{"A\nB"} << 0;
        QTest::newRow("Escape abandons") << "Cote" << true << QStringList{} << 1;
    }
    void keys_close_the_editor_once()
    {
        QFETCH(QString, typed);
        QFETCH(bool, escape);
        QFETCH(QStringList, commits);
        QFETCH(int, cancels);
        Document doc;
        auto c = shown_canvas(doc);
        QVERIFY(QTest::qWaitForWindowActive(c.get()));
        Calls calls;
        // A QPointer turns null when the editor is deleted, so the later checks neither dangle nor
        // miss the deletion.
        QPointer<InPlaceTextEditor> editor = open_editor(*c, calls);
        // The keys reach the canvas, which hands them to the editor holding the focus.
        for (const QString& line : typed.split('|')) {
            // Every piece after the first is preceded by Shift+Return.
            if (line != typed.split('|').first()) QTest::keyClick(c.get(), Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(c.get(), line);
        }
        QTest::keyClick(c.get(), escape ? Qt::Key_Escape : Qt::Key_Return);
        QCOMPARE(calls.commits, commits);
        QCOMPARE(calls.cancels, cancels);
        // Once closed, the editor has given up the scene focus and left the scene.
        QVERIFY(!c->scene->focusItem());
        QVERIFY(editor->closed());
        QVERIFY(!editor->scene());
        // The focus loss that follows, and a later cancel, close nothing more.
        c->clearFocus();
        editor->cancel();
        QCOMPARE(calls.commits, commits);
        QCOMPARE(calls.cancels, cancels);
        // Lets the event loop run, then flushes deferred deletions, so an editor removed with
        // deleteLater is gone by the null check.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(editor.isNull());
    }

    void losing_the_focus_validates_data()
    {
        QTest::addColumn<bool>("click_beside");
        QTest::newRow("a click beside it") << true;
        QTest::newRow("another window") << false;
    }
    void losing_the_focus_validates()
    {
        QFETCH(bool, click_beside);
        Document doc;
        auto c = shown_canvas(doc);
        QVERIFY(QTest::qWaitForWindowActive(c.get()));
        Calls calls;
        // The cursor starts after "Plan", so the typed "s" makes "Plans".
        open_editor(*c, calls, "Plan");
        QTest::keyClicks(c.get(), "s");
        // Declared outside the branch so the other window stays alive while the focus loss is
        // checked.
        QLineEdit elsewhere;
        if (click_beside) {
            // A click in the viewport's lower right corner, off the editor, takes the focus away
            // from it.
            QTest::mouseClick(c->viewport(), Qt::LeftButton, {}, QPoint(700, 500));
        } else {
            elsewhere.show();
            elsewhere.activateWindow();
            elsewhere.setFocus();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        }
        // Both ways of losing the focus commit the edited text once and cancel nothing.
        QCOMPARE(calls.commits, QStringList{"Plans"});
        QCOMPARE(calls.cancels, 0);
    }

    void a_double_click_edits_a_text_in_one_step_data()
    {
        QTest::addColumn<bool>("mtext");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // A TEXT holds a single line, so a typed line break is stored as a space. An MTEXT stores
        // it as its paragraph code \P (written "\\P" in C++).
        QTest::newRow("text") << false << " B" << "Plan B";
        QTest::newRow("text on two lines") << false << "|B" << "Plan B";
        QTest::newRow("mtext on two lines") << true << "|B" << "Plan\\PB";
    }
    void a_double_click_edits_a_text_in_one_step()
    {
        QFETCH(bool, mtext);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        Document doc;
        auto c = shown_canvas(doc);
        dxf::Entity* text = mtext ? dxf::add_mtext(doc.modelspace(), "Plan", {10, 20, 0}, 5)
                                  : doc.add_text("Plan", {10, 20}, 5);
        emit doc.entity_added(text);
        QVERIFY(QTest::qWaitForWindowActive(c.get()));
        // Zooms so that the 5-unit text covers enough pixels for the double click to hit it.
        c->fitInView(QRectF(0, 0, 40, 40), Qt::KeepAspectRatio);
        double_click(*c, c->items_map.at(text)->sceneBoundingRect().center());
        QVERIFY(c->inplace_editor);
        // The editor starts with the entity's current text, and the drawn item is hidden while the
        // editor shows the letters.
        QCOMPARE(c->inplace_editor->toPlainText(), QString("Plan"));
        QVERIFY(!c->items_map.at(text)->isVisible());
        for (const QString& part : typed.split('|')) {
            // "|B" splits into an empty part and "B". An empty part stands for one Shift+Return.
            if (part.isEmpty()) QTest::keyClick(c.get(), Qt::Key_Return, Qt::ShiftModifier);
            else QTest::keyClicks(c.get(), part);
        }
        QTest::keyClick(c.get(), Qt::Key_Return);
        QVERIFY(c->inplace_editor->closed());
        // get_attribute gives an optional variant whose "text" alternative is a std::string.
        QCOMPARE(QString::fromStdString(std::get<std::string>(*dxf::get_attribute(*text, "text"))), written);
        QVERIFY(c->items_map.at(text)->isVisible());
        // The whole edit is recorded as one undo step, and undoing it restores the old text.
        QCOMPARE(doc.history().undo_stack.size(), std::size_t(1));
        QVERIFY(doc.history().undo());
        QCOMPARE(QString::fromStdString(std::get<std::string>(*dxf::get_attribute(*text, "text"))), QString("Plan"));
    }

    // The text tool types on the drawing: a click opens the editor there, Return makes the text,
    // Shift+Return a second line and so an MTEXT, which a double click then edits where it shows
    // its first line; Escape abandons without leaving the tool.
    void the_text_tool_types_on_the_drawing()
    {
        Document doc;
        auto c = shown_canvas(doc);
        QVERIFY(QTest::qWaitForWindowActive(c.get()));
        c->fitInView(QRectF(0, 0, 100, 100), Qt::KeepAspectRatio);
        TextTool tool(c.get());
        c->set_tool(&tool);
        tool.activate();
        // The move comes first so the canvas's snap position is at the pixel before the click uses
        // it.
        auto click = [&c](QPointF at) {
            const QPoint pixel = c->viewportTransform().map(at).toPoint();
            QTest::mouseMove(c->viewport(), pixel);
            QTest::mouseClick(c->viewport(), Qt::LeftButton, Qt::NoModifier, pixel);
        };
        click({20, 60});
        QVERIFY(tool.editing());
        auto* editor = dynamic_cast<InPlaceTextEditor*>(c->scene->focusItem());
        QVERIFY(editor);
        const QPointF baseline = editor->mapToScene(QPointF(0, QFontMetricsF(editor->font()).ascent()));
        // The editor's baseline starts at the snapped point the click used.
        QVERIFY(c->current_snap_pos && QLineF(baseline, *c->current_snap_pos).length() < 1e-9);
        QTest::keyClicks(c.get(), "Titre");
        QTest::keyClick(c.get(), Qt::Key_Return);
        QVERIFY(!tool.editing());
        // Return leaves editing, and the new text becomes one undo step labelled "Texte".
        QCOMPARE(doc.history().undo_label(), QString("Texte"));

        click({20, 40});
        QTest::keyClicks(c.get(), "Note");
        // Shift+Return adds a second line, which makes the tool create an MTEXT instead of a TEXT.
        QTest::keyClick(c.get(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(c.get(), "suite");
        QTest::keyClick(c.get(), Qt::Key_Return);
        dxf::Entity* note = nullptr;
        // Keeps the last MTEXT found; this drawing holds only one.
        for (dxf::Entity* e : doc.modelspace().entities())
            if (e->type() == "MTEXT") note = e;
        QVERIFY(note);
        QCOMPARE(QString::fromStdString(dxf::mtext_plain_text(*note)), QString("Note\nsuite"));
        // The snap position is still the one from the click where the first line was typed, so
        // reopening must place the editor's baseline there.
        const QPointF first_line = c->current_snap_pos.value_or(QPointF());

        // Opens the editor on the entity directly, as a double click does.
        QVERIFY(c->edit_entity(note));
        const QPointF shown = c->inplace_editor->mapToScene(QPointF(0, QFontMetricsF(c->inplace_editor->font()).ascent()));
        QVERIFY(QLineF(shown, first_line).length() < 1e-6);
        QTest::keyClicks(c.get(), " !");
        QTest::keyClick(c.get(), Qt::Key_Return);
        QCOMPARE(QString::fromStdString(dxf::mtext_plain_text(*note)), QString("Note\nsuite !"));
        // One undo removes only the appended " !".
        QVERIFY(doc.history().undo());
        QCOMPARE(QString::fromStdString(dxf::mtext_plain_text(*note)), QString("Note\nsuite"));

        // A third click opens a fresh editor. Escape abandons it while the text tool stays the
        // current tool.
        click({60, 20});
        QTest::keyClicks(c.get(), "abandon");
        QTest::keyClick(c.get(), Qt::Key_Escape);
        QVERIFY(!tool.editing());
        QCOMPARE(c->current_tool, &tool);
        // Detaches the tool, a local variable, before it goes out of scope.
        c->set_tool(nullptr);
    }

    void an_unchanged_or_abandoned_edit_records_nothing()
    {
        Document doc;
        auto c = shown_canvas(doc);
        dxf::Entity* text = doc.add_text("Plan", {10, 20}, 5);
        emit doc.entity_added(text);
        QVERIFY(QTest::qWaitForWindowActive(c.get()));
        c->fitInView(QRectF(0, 0, 40, 40), Qt::KeepAspectRatio);
        // (12, 22) lies inside the 5-unit "Plan" at (10, 20). Three edits follow: Return with no
        // change, Escape after typing, and Return after erasing all four letters.
        double_click(*c, {12, 22});
        QTest::keyClick(c.get(), Qt::Key_Return);
        double_click(*c, {12, 22});
        QTest::keyClicks(c.get(), "XYZ");
        QTest::keyClick(c.get(), Qt::Key_Escape);
        double_click(*c, {12, 22});
        for (int i = 0; i < 4; ++i) QTest::keyClick(c.get(), Qt::Key_Backspace);
        QTest::keyClick(c.get(), Qt::Key_Return);
        // Group code 1 holds the text's string. Emptying it left "Plan" unchanged.
        QCOMPARE(QString::fromStdString(std::string(text->get_str(1).value_or(""))), QString("Plan"));
        // None of the three edits recorded an undo step.
        QVERIFY(doc.history().undo_stack.empty());
        QVERIFY(c->items_map.at(text)->isVisible());
        // A double click on another entity selects it.
        dxf::Entity* line = doc.add_line({0, 0}, {30, 0});
        emit doc.entity_added(line);
        // A double click on a non-text entity selects it and leaves no editor open.
        double_click(*c, {15, 0});
        QVERIFY(!c->inplace_editor || c->inplace_editor->closed());
        QCOMPARE(c->selected_entities(), std::vector<dxf::Entity*>{line});
    }
};

KORVEL_TEST_MAIN(TestInplaceText)

}  // namespace test_inplace_text

#include "test_inplace_text.moc"
