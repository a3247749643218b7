// The layer commands through the document's history: each one done, undone and redone leaves
// the layer table, the entities' layers and the current layer exactly as they were.
#include "core/document.h"
#include "core/layer_commands.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QSignalSpy>
#include <QTest>

#include "test_main.h"

#include <functional>

Q_DECLARE_METATYPE(std::function<korvel::LayerState(const korvel::LayerState&)>)
Q_DECLARE_METATYPE(korvel::LayerState)

namespace korvel {
// QTest calls this overload to print a LayerState when a QCOMPARE fails. The fields appear in the
// order color, flags, lineweight, linetype, which is the same order as the LayerState{...}
// literals in the tests below.
char* toString(const LayerState& s)
{
    return QTest::toString(QStringLiteral("{%1, %2, %3, %4}").arg(s.color).arg(s.flags).arg(s.lineweight).arg(s.linetype));
}
}  // namespace korvel

namespace test_layer_commands {

using namespace korvel;

namespace {

using Change = std::function<LayerState(const LayerState&)>;

// Everything the commands may touch: each layer record's tags, the layer of each entity in
// model space and in blocks, the current layer.
QStringList snapshot(const Document& doc)
{
    // The current layer comes first, so a command that moves it, such as delete or rename, makes
    // the snapshot differ even when the table is otherwise the same.
    QStringList out{"courant=" + doc.active_layer};
    // Each layer record becomes its hex handle followed by every raw tag, not a decoded
    // LayerState. Because of this, an added, removed or rewritten group code shows up in the
    // comparison.
    for (const dxf::Entity* r : doc.dxf_doc().layers()->records()) {
        QString line = QString::number(r->handle(), 16) + ":";
        // String tags are printed as text and all others through as_real. An integer colour
        // therefore reads as, for example, "62=1".
        for (const dxf::Tag& t : r->tags())
            line += QString::number(t.code) + "=" +
                    (t.kind() == dxf::Kind::String ? QString::fromUtf8(t.text().data(), qsizetype(t.text().size()))
                                                   : QString::number(t.as_real())) + " ";
        out << line;
    }
    // Each entity is keyed by its layout name and handle. An entity that keeps the old layer name,
    // or is moved to the wrong one, breaks the equality.
    for (const auto& layout : doc.dxf_doc().blocks())
        for (const dxf::Entity* e : layout->entities())
            out << QString::fromStdString(layout->name()) + "/" + QString::number(e->handle(), 16) + "@" +
                       QString::fromUtf8(e->layer().data(), qsizetype(e->layer().size()));
    return out;
}

// A drawing with layer "Murs" (red, 0.35 mm, DASHED) holding two lines of the model space and
// one of a block, and layer "Vide" without entities.
void fill(Document& doc)
{
    // Colour 1, lineweight 35 and DASHED are written under the AcDbLayerTableRecord subclass. They
    // must match the LayerState{1, 0, 35, "DASHED"} that attribute_changes first checks.
    dxf::Table& layers = *doc.dxf_doc().layers();
    dxf::Entity* murs = layers.add("Murs");
    murs->set_int(62, 1, "AcDbLayerTableRecord");
    murs->set_int(370, 35, "AcDbLayerTableRecord");
    murs->set_str(6, "DASHED", "AcDbLayerTableRecord");
    layers.add("Vide");
    doc.add_line({0, 0}, {1, 0}, {{"layer", dxf::Value(std::string("Murs"))}});
    doc.add_line({0, 0}, {0, 1}, {{"layer", dxf::Value(std::string("Murs"))}});
    // The block's line is made through the dxf layer directly, so the commands have to reach
    // entities that Document did not create itself.
    dxf::Layout& block = dxf::new_block(doc.dxf_doc(), "Porte");
    dxf::add_line(block, {0, 0, 0}, {1, 1, 0})->set_layer("Murs");
    // Setup must not count as an edit: round_trip checks that undo brings modified back to false.
    doc.set_modified(false);
}

// Runs the command through the history, then undoes and redoes it, checking the drawing after
// each step against what it was before and after the command.
void round_trip(Document& doc, std::unique_ptr<Command> command)
{
    // The spy is created before the command, so its count covers do, undo and redo: three
    // layers_changed signals, one for each step.
    QSignalSpy changed(&doc, &Document::layers_changed);
    const QStringList before = snapshot(doc);
    doc.history().add_command(std::move(command));
    const QStringList after = snapshot(doc);
    // This guards against a command that does nothing. Without it, the undo and redo comparisons
    // would pass trivially.
    QVERIFY(after != before);
    QVERIFY(doc.modified());
    QVERIFY(doc.history().undo());
    QCOMPARE(snapshot(doc), before);
    QVERIFY(!doc.modified());
    QVERIFY(doc.history().redo());
    QCOMPARE(snapshot(doc), after);
    QCOMPARE(changed.count(), 3);
}

}  // namespace

class TestLayerCommands : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a change applied to the captured "Murs" state with the state it must give.
    // The change only builds the target state; the command performs it.
    void attribute_changes_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<LayerState>("expected");
        QTest::newRow("colour") << Change([](const LayerState& s) { return s.with_color(5); }) << LayerState{5, 0, 35, "DASHED"};
        QTest::newRow("linetype") << Change([](LayerState s) { s.linetype = "CENTER"; return s; })
                                  << LayerState{1, 0, 35, "CENTER"};
        QTest::newRow("lineweight") << Change([](LayerState s) { s.lineweight = 200; return s; })
                                    << LayerState{1, 0, 200, "DASHED"};
        // Hiding is shown by the sign of the colour: 1 becomes -1, with the flags left at 0.
        QTest::newRow("hidden") << Change([](const LayerState& s) { return s.with_visible(false); })
                                << LayerState{-1, 0, 35, "DASHED"};
        // Locking sets bit 4 in the flags and leaves the colour positive.
        QTest::newRow("locked") << Change([](const LayerState& s) { return s.with_locked(true); })
                                << LayerState{1, 4, 35, "DASHED"};
        // Hiding first and then setting colour 3 gives -3, so with_color keeps the negative sign
        // of a hidden layer.
        QTest::newRow("colour of a hidden layer") << Change([](const LayerState& s) {
            return s.with_visible(false).with_color(3);
        }) << LayerState{-3, 0, 35, "DASHED"};
    }
    void attribute_changes()
    {
        QFETCH(Change, change);
        QFETCH(LayerState, expected);
        Document doc;
        fill(doc);
        // The layer is looked up as "murs" while the record is "Murs", so capture_layer matches
        // names regardless of letter case.
        const LayerState before = *capture_layer(doc, "murs");
        QCOMPARE(before, (LayerState{1, 0, 35, "DASHED"}));
        const LayerState after = change(before);
        QCOMPARE(after, expected);
        // Every row uses the same label, and undo_label must report back exactly that text.
        round_trip(doc, std::make_unique<LayerAttributesCommand>(&doc, "Murs", before, after, "Couleur de calque"));
        QCOMPARE(*capture_layer(doc, "Murs"), expected);
        QCOMPARE(doc.history().undo_label(), QStringLiteral("Couleur de calque"));
    }

    void a_layer_without_attributes_reads_as_the_defaults()
    {
        Document doc;
        dxf::Entity* bare = doc.dxf_doc().layers()->add("Nu");
        // Each code is removed repeatedly until remove returns false, so duplicate tags are gone
        // too. This leaves a record with none of the four attributes.
        for (int code : {62, 70, 370, 6}) while (bare->remove(code)) {}
        QCOMPARE(*capture_layer(doc, "Nu"), LAYER_DEFAULTS);
        // An unknown layer gives an empty result rather than the defaults.
        QVERIFY(!capture_layer(doc, "Absent"));
    }

    void adding_a_layer()
    {
        Document doc;
        fill(doc);
        round_trip(doc, std::make_unique<AddLayerCommand>(&doc, "Toit"));
        // A new layer is expected as colour 7, no flags, lineweight -3 and "Continuous".
        QCOMPARE(*capture_layer(doc, "Toit"), (LayerState{7, 0, -3, "Continuous"}));
        QCOMPARE(doc.history().undo_label(), QStringLiteral("Nouveau calque"));
        // Made current, then undone: "0" becomes current.
        doc.active_layer = "Toit";
        // This undoes the add a second time, after the redo in round_trip, while the layer is
        // current.
        doc.history().undo();
        QVERIFY(!capture_layer(doc, "Toit"));
        QCOMPARE(doc.active_layer, QStringLiteral("0"));
    }

    void deleting_the_current_layer_and_undoing()
    {
        Document doc;
        fill(doc);
        dxf::Entity* vide = doc.dxf_doc().layers()->get("Vide");
        // These give "Vide" values no fresh record would have: hidden colour 6, the lock flag and
        // HIDDEN. Undo must therefore restore the deleted record itself; the unset lineweight
        // still reads as -3.
        vide->set_int(62, -6, "AcDbLayerTableRecord");
        vide->set_int(70, 4, "AcDbLayerTableRecord");
        vide->set_str(6, "HIDDEN", "AcDbLayerTableRecord");
        doc.active_layer = "Vide";
        round_trip(doc, std::make_unique<DeleteLayerCommand>(&doc, "Vide"));
        QVERIFY(!capture_layer(doc, "Vide"));
        QCOMPARE(doc.active_layer, QStringLiteral("0"));
        doc.history().undo();
        QCOMPARE(doc.active_layer, QStringLiteral("Vide"));
        QCOMPARE(*capture_layer(doc, "Vide"), (LayerState{-6, 4, -3, "HIDDEN"}));
    }

    void renaming_moves_every_entity_and_the_current_layer()
    {
        Document doc;
        fill(doc);
        doc.active_layer = "Murs";
        // The handle is kept to show that renaming edits the same record in place instead of
        // deleting one and adding another.
        const dxf::Handle record = doc.dxf_doc().layers()->get("Murs")->handle();
        round_trip(doc, std::make_unique<RenameLayerCommand>(&doc, "Murs", "Façades"));
        QCOMPARE(doc.active_layer, QString::fromUtf8("Façades"));
        QCOMPARE(*capture_layer(doc, QString::fromUtf8("Façades")), (LayerState{1, 0, 35, "DASHED"}));
        QCOMPARE(doc.dxf_doc().layers()->get("Façades")->handle(), record);
        // "FAçADES" changes only the ASCII letters' case, and the count is still found. The 2
        // counts the two model-space lines, not the block's line, which is checked separately
        // below.
        QCOMPARE(entities_on_layer(doc, QString::fromUtf8("FAçADES")), std::size_t(2));
        QCOMPARE(entities_on_layer(doc, "Murs"), std::size_t(0));
        QCOMPARE(doc.dxf_doc().block("Porte")->entities().front()->layer(), std::string_view("Façades"));
        QCOMPARE(doc.history().undo_label(), QStringLiteral("Renommage de calque"));
    }

    void an_entity_drawn_on_the_new_name_follows_the_undo()
    {
        Document doc;
        fill(doc);
        // Only the rename is done here, without round_trip, so a line can be drawn between the
        // command and its undo.
        doc.history().add_command(std::make_unique<RenameLayerCommand>(&doc, "Murs", "Façades"));
        doc.active_layer = QString::fromUtf8("Façades");
        // With no layer attribute, the line takes the active layer, "Façades".
        dxf::Entity* drawn = doc.add_line({5, 5}, {6, 6});
        // Undoing renames the line drawn after the command as well, giving three entities on
        // "Murs". The entities are matched by layer name at undo time.
        doc.history().undo();
        QCOMPARE(drawn->layer(), std::string_view("Murs"));
        QCOMPARE(doc.active_layer, QStringLiteral("Murs"));
        QCOMPARE(entities_on_layer(doc, "Murs"), std::size_t(3));
    }

    void a_refused_rename_leaves_the_history_and_the_drawing()
    {
        Document doc;
        fill(doc);
        const QStringList before = snapshot(doc);
        // "vide" differs from the existing "Vide" only in case, so add_command throws dxf::Error.
        // Neither the history nor the drawing may keep any trace of the attempt.
        QVERIFY_THROWS_EXCEPTION(dxf::Error, doc.history().add_command(
                                                 std::make_unique<RenameLayerCommand>(&doc, "Murs", "vide")));
        QCOMPARE(snapshot(doc), before);
        QVERIFY(!doc.history().can_undo());
    }

    void names_a_file_cannot_hold_are_told_in_french_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        // A valid name gives an empty QString, even with a space and a non-ASCII letter.
        QTest::newRow("valid") << QString::fromUtf8("Façades sud") << QString();
        QTest::newRow("empty") << "" << QString::fromUtf8("Le nom d'un calque ne peut pas être vide.");
        QTest::newRow("colon") << "A:B"
                               << QString::fromUtf8("Le nom d'un calque ne peut contenir aucun des caractères "
                                                    "< > / \\ \" : ; ? * | = `");
        // 300 characters is more than the 255 allowed.
        QTest::newRow("long") << QString(300, 'x')
                              << QString::fromUtf8("Le nom d'un calque ne peut pas dépasser 255 caractères.");
        // A tab counts as a control character.
        QTest::newRow("tab") << "A\tB"
                             << QString::fromUtf8("Le nom d'un calque ne peut pas contenir de caractère de contrôle.");
    }
    void names_a_file_cannot_hold_are_told_in_french()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        QCOMPARE(layer_name_problem(name), problem);
    }
};

KORVEL_TEST_MAIN(TestLayerCommands)

}  // namespace test_layer_commands

#include "test_layer_commands.moc"
