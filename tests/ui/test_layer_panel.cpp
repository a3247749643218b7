// The layer panel as a user works it: the table, its dialogs and refusals, the history steps
// it makes, the toolbar's list and the canvas following.
#include "core/document.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/support_env.h"
#include "ui/layer_panel.h"
#include "ui/main_window.h"
#include "ui/support_dialogs.h"
#include "view/canvas.h"
#include "view/theme.h"

#include "dxf/colors.h"

#include <QComboBox>
#include <QDockWidget>
#include <QGraphicsItem>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "test_main.h"

namespace test_layer_panel {

using namespace korvel;

namespace {

// Scans the table top to bottom for the row whose name cell reads exactly the given text; returns
// -1 when none matches, and QTableWidget::item then gives a null cell for that row.
int row_of(const LayerPanel& panel, const QString& name)
{
    for (int row = 0; row < panel.table->rowCount(); ++row)
        if (panel.table->item(row, LayerPanel::NAME)->text() == name) return row;
    return -1;
}

// Collects the name column in row order, so a comparison checks both which layers are listed and
// their order, e.g. {"0", "Murs", "Vide"} for a fresh Session.
QStringList names(const LayerPanel& panel)
{
    QStringList out;
    for (int row = 0; row < panel.table->rowCount(); ++row) out << panel.table->item(row, LayerPanel::NAME)->text();
    return out;
}

// Reads every entry of the toolbar's layer list in order, so it can be compared with the panel's
// names.
QStringList combo_names(const QComboBox& combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
    return out;
}

// A window whose drawing has layer "Murs" with three lines and an empty layer "Vide".
struct Session {
    // Declared first because panel and doc below are references bound from it, and members are
    // initialised in declaration order.
    MainWindow w;
    LayerPanel& panel = *w.layer_panel;
    Document& doc = *w.document;
    // The three lines in creation order, kept so tests can reach their canvas items and read their
    // layer after a rename or undo.
    std::vector<dxf::Entity*> lines;

    // Every layer and line goes in as a history command, so the session starts with five commands
    // already pushed; tests therefore measure change against steps() read after construction,
    // never against zero.
    Session()
    {
        doc.history().add_command(std::make_unique<AddLayerCommand>(&doc, "Murs"));
        doc.history().add_command(std::make_unique<AddLayerCommand>(&doc, "Vide"));
        // "Murs" is current only while the lines are added; "0" is set back afterwards, so "0" is
        // the current layer the tests expect.
        doc.active_layer = "Murs";
        for (int i = 0; i < 3; ++i) {
            lines.push_back(doc.add_line({0, double(i)}, {10, double(i)}));
            doc.history().add_command(std::make_unique<AddEntityCommand>(&doc, lines.back(), "Ligne"));
        }
        doc.active_layer = "0";
        // active_layer was assigned directly, so the panel and toolbar list are rebuilt here to
        // show the final state.
        w.refresh_layers();
    }
    // Selects the layer's row, as a click on it does.
    void pick(const QString& name) { panel.table->setCurrentCell(row_of(panel, name), LayerPanel::NAME); }
    // The row is looked up on each call, since a rename or deletion changes which row holds a
    // name.
    QTableWidgetItem* cell(const QString& name, int column) { return panel.table->item(row_of(panel, name), column); }
    // Tests read this before and after an action to see whether exactly one history step, or none,
    // was made.
    std::size_t steps() const { return doc.history().undo_stack.size(); }
};

}  // namespace

class TestLayerPanel : public QObject {
    Q_OBJECT

private slots:
    // QTest runs init() before every test function, so each test starts with its own settings.
    void init() { test::use_private_settings(); }

    void the_table_shows_each_layer()
    {
        Session s;
        // The layer records are written directly, without history, and the panel is refreshed to
        // read them; per the checks below, colour -1 shows "Murs" hidden with swatch 1, flags 4
        // show it locked, 15 shows "0.15 mm", and on "Vide" -2 shows "Auto" and -7 shows it hidden
        // with swatch 7.
        dxf::Entity* murs = s.doc.dxf_doc().layers()->get("Murs");
        murs->set_int(62, -1, "AcDbLayerTableRecord");
        murs->set_int(70, 4, "AcDbLayerTableRecord");
        murs->set_int(370, 15, "AcDbLayerTableRecord");
        murs->set_str(6, "Dashed", "AcDbLayerTableRecord");
        s.doc.dxf_doc().layers()->get("Vide")->set_int(370, -2, "AcDbLayerTableRecord");
        s.doc.dxf_doc().layers()->get("Vide")->set_int(62, -7, "AcDbLayerTableRecord");
        s.w.refresh_layers();
        QCOMPARE(s.panel.table->columnCount(), 6);
        QStringList headers;
        for (int c = 0; c < 6; ++c) headers << s.panel.table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"Nom", "Couleur", QString::fromUtf8("Épais"), "Type", "Vis", "Verr"}));
        // "0" comes first although Session never adds it; the other layers follow in creation
        // order.
        QCOMPARE(names(s.panel), (QStringList{"0", "Murs", "Vide"}));
        // The name cell also keeps the layer name under NAME_ROLE, apart from its display text,
        // which a rename edits.
        QCOMPARE(s.cell("Murs", LayerPanel::NAME)->data(LayerPanel::NAME_ROLE).toString(), QStringLiteral("Murs"));
        // A hidden layer keeps its swatch.
        QCOMPARE(s.cell("Murs", LayerPanel::COLOR)->background().color(), theme::aci_to_qcolor(1));
        QCOMPARE(s.cell("Murs", LayerPanel::LINEWEIGHT)->text(), QStringLiteral("0.15 mm"));
        QCOMPARE(s.cell("Vide", LayerPanel::LINEWEIGHT)->text(), QStringLiteral("Auto"));
        QCOMPARE(s.cell("Murs", LayerPanel::LINETYPE)->text(), QStringLiteral("Dashed"));
        QCOMPARE(s.cell("Murs", LayerPanel::VISIBLE)->checkState(), Qt::Unchecked);
        QCOMPARE(s.cell("Murs", LayerPanel::LOCKED)->checkState(), Qt::Checked);
        QCOMPARE(s.cell("Vide", LayerPanel::VISIBLE)->checkState(), Qt::Unchecked);
        QCOMPARE(s.cell("Vide", LayerPanel::COLOR)->background().color(), theme::aci_to_qcolor(7));
        // Layer "0" cannot be edited in place while other names can; the current layer alone is
        // bold and carries the tooltip.
        QVERIFY(!(s.cell("0", LayerPanel::NAME)->flags() & Qt::ItemIsEditable));
        QVERIFY(s.cell("Murs", LayerPanel::NAME)->flags() & Qt::ItemIsEditable);
        QVERIFY(s.cell("0", LayerPanel::NAME)->font().bold());
        QCOMPARE(s.cell("0", LayerPanel::NAME)->toolTip(), QStringLiteral("Calque courant"));
        QVERIFY(!s.cell("Murs", LayerPanel::NAME)->font().bold());
        // The toolbar list holds the same names in the same order as the table.
        QCOMPARE(combo_names(*s.w.active_layer_combo), (QStringList{"0", "Murs", "Vide"}));
        QCOMPARE(s.w.layer_dock->widget(), &s.panel);
    }

    void a_toggle_is_one_step_and_hides_the_items()
    {
        Session s;
        const std::size_t before = s.steps();
        // The canvas item drawn for the first line of "Murs", looked up through items_map.
        QGraphicsItem* item = s.w.canvas->items_map.at(s.lines[0]);
        QVERIFY(item->isVisible());
        // Changing the check state makes the table emit itemChanged, as a click would, and the
        // panel must turn that into exactly one history step.
        s.cell("Murs", LayerPanel::VISIBLE)->setCheckState(Qt::Unchecked);
        QCOMPARE(s.steps(), before + 1);
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Visibilite de calque"));
        QVERIFY(!capture_layer(s.doc, "Murs")->visible());
        QVERIFY(!item->isVisible());
        QCOMPARE(s.cell("Murs", LayerPanel::VISIBLE)->checkState(), Qt::Unchecked);
        // Undo restores the layer, the item's visibility and the checkbox together, so the panel
        // follows the history rather than keeping its own state.
        s.w.undo();
        QVERIFY(capture_layer(s.doc, "Murs")->visible());
        QVERIFY(item->isVisible());
        QCOMPARE(s.cell("Murs", LayerPanel::VISIBLE)->checkState(), Qt::Checked);

        // Locking is likewise one step, and the locked layer's items lose ItemIsSelectable on the
        // canvas.
        s.cell("Murs", LayerPanel::LOCKED)->setCheckState(Qt::Checked);
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Verrouillage de calque"));
        QVERIFY(capture_layer(s.doc, "Murs")->locked());
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsSelectable));
    }

    void rename_in_place()
    {
        Session s;
        // The typed text is trimmed, "  Façades " becoming "Façades"; the rename also carries the
        // entities' layer and the toolbar list, and undo takes them back to "Murs".
        s.cell("Murs", LayerPanel::NAME)->setText(QString::fromUtf8("  Façades "));
        QCOMPARE(names(s.panel), (QStringList{"0", QString::fromUtf8("Façades"), "Vide"}));
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Renommage de calque"));
        QCOMPARE(s.lines[0]->layer(), std::string_view("Façades"));
        QCOMPARE(combo_names(*s.w.active_layer_combo), (QStringList{"0", QString::fromUtf8("Façades"), "Vide"}));
        s.w.undo();
        QCOMPARE(names(s.panel), (QStringList{"0", "Murs", "Vide"}));
        QCOMPARE(s.lines[2]->layer(), std::string_view("Murs"));
    }

    // Each row gives the text typed into the name cell and the title and text of the refusal box
    // expected; "vide" is refused as existing although the layer is "Vide", and the message quotes
    // the typed spelling.
    void refused_renames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("blanks") << "   " << "Nom invalide" << QString::fromUtf8("Le nom d'un calque ne peut pas être vide.");
        QTest::newRow("existing") << "vide" << "Calque existant" << QString::fromUtf8("Le calque « vide » existe déjà.");
        QTest::newRow("forbidden character")
            << "Murs/Sud" << "Nom invalide"
            << QString::fromUtf8("Le nom d'un calque ne peut contenir aucun des caractères < > / \\ \" : ; ? * | = `");
    }
    void refused_renames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Session s;
        const std::size_t before = s.steps();
        // The scripted Ok answers the refusal box; the refusal must leave both the step count and
        // the table as they were.
        test::ModalScript script;
        script.box(QMessageBox::Ok);
        s.cell("Murs", LayerPanel::NAME)->setText(typed);
        QVERIFY(script.finished());
        QCOMPARE(script.seen.front().title, title);
        QCOMPARE(script.seen.front().text, text);
        QCOMPARE(s.steps(), before);
        QCOMPARE(names(s.panel), (QStringList{"0", "Murs", "Vide"}));
    }

    // Once trimmed the text equals the current name, so no rename step is made and no box is
    // scripted.
    void the_same_name_with_blanks_does_nothing()
    {
        Session s;
        const std::size_t before = s.steps();
        s.cell("Murs", LayerPanel::NAME)->setText(" Murs ");
        QCOMPARE(s.steps(), before);
    }

    // The three refusals: layer "0", a layer holding objects (the three session lines, told as "3
    // objet(s)"), and the current layer.
    void refused_deletions_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("layer 0") << "0" << "Calque 0" << QString::fromUtf8("Le calque « 0 » ne peut pas être supprimé.");
        QTest::newRow("in use") << "Murs" << QString::fromUtf8("Calque utilisé")
                                << QString::fromUtf8("Le calque « Murs » contient 3 objet(s).\nDéplacez-les sur un "
                                                     "autre calque avant de le supprimer.");
        QTest::newRow("current") << "Vide" << "Calque courant"
                                 << QString::fromUtf8("Le calque « Vide » est le calque courant.\nRendez un autre "
                                                      "calque courant avant de le supprimer.");
    }
    void refused_deletions()
    {
        QFETCH(QString, layer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Session s;
        // "Vide" is made current so the "current" row tests a layer that would otherwise be
        // deletable, being empty and not "0".
        s.doc.active_layer = "Vide";
        s.w.refresh_layers();
        const std::size_t before = s.steps();
        s.pick(layer);
        test::ModalScript script;
        script.box(QMessageBox::Ok);
        s.panel.delete_button->click();
        QVERIFY(script.finished());
        QCOMPARE(script.seen.front().title, title);
        QCOMPARE(script.seen.front().text, text);
        QCOMPARE(s.steps(), before);
        QCOMPARE(names(s.panel), (QStringList{"0", "Murs", "Vide"}));
    }

    void new_current_and_delete()
    {
        Session s;
        test::ModalScript script;
        // Answers are used in order: " Toit " for the first name dialog, trimmed and appended
        // last; "Murs" for the second, refused with a box answered Ok, which is why that box is
        // seen.at(2).
        script.input(" Toit ").input("Murs").box(QMessageBox::Ok);
        s.panel.new_button->click();
        QCOMPARE(script.seen.at(0).title, QStringLiteral("Nouveau calque"));
        QCOMPARE(script.seen.at(0).text, QStringLiteral("Nom du calque :"));
        QCOMPARE(names(s.panel), (QStringList{"0", "Murs", "Vide", "Toit"}));
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Nouveau calque"));
        const std::size_t steps = s.steps();
        s.panel.new_button->click();
        QCOMPARE(script.seen.at(2).title, QStringLiteral("Calque existant"));
        QCOMPARE(s.steps(), steps);

        s.pick("Toit");
        // Making a layer current changes the document, the bold row, the toolbar list and the
        // status text, but adds no history step.
        s.panel.current_button->click();
        QCOMPARE(s.doc.active_layer, QStringLiteral("Toit"));
        QVERIFY(s.cell("Toit", LayerPanel::NAME)->font().bold());
        QCOMPARE(s.w.active_layer_combo->currentText(), QStringLiteral("Toit"));
        QCOMPARE(s.w.last_message(), QStringLiteral("Calque courant : Toit"));
        QCOMPARE(s.steps(), steps);
        // Chosen in the toolbar's list, the panel follows.
        s.w.active_layer_combo->setCurrentText(QStringLiteral("Murs"));
        QCOMPARE(s.doc.active_layer, QStringLiteral("Murs"));
        QTRY_VERIFY(s.cell("Murs", LayerPanel::NAME)->font().bold());
        QVERIFY(!s.cell("Toit", LayerPanel::NAME)->font().bold());
        QCOMPARE(s.w.active_layer_combo->currentText(), QStringLiteral("Murs"));
        s.w.active_layer_combo->setCurrentText(QStringLiteral("Toit"));
        QTRY_VERIFY(s.cell("Toit", LayerPanel::NAME)->font().bold());

        // "Vide" is empty and no longer current, so deletion is allowed; undo puts it back in its
        // former place, before "Toit".
        s.pick("Vide");
        s.panel.delete_button->click();
        QCOMPARE(names(s.panel), (QStringList{"0", "Murs", "Toit"}));
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Suppression de calque"));
        s.w.undo();
        QCOMPARE(names(s.panel), (QStringList{"0", "Murs", "Vide", "Toit"}));
    }

    void lineweight_choice()
    {
        Session s;
        s.doc.dxf_doc().layers()->get("Murs")->set_int(370, 15, "AcDbLayerTableRecord");
        s.w.refresh_layers();
        const std::size_t before = s.steps();
        test::ModalScript script;
        // Two answers queued: "Auto" for the first double-click and "0.50 mm" for the second.
        script.input("Auto").input("0.50 mm");
        // Emitting the signal directly stands for a double-click on the lineweight cell of "Murs".
        s.panel.table->cellDoubleClicked(row_of(s.panel, "Murs"), LayerPanel::LINEWEIGHT);
        QCOMPARE(script.seen.at(0).title, QString::fromUtf8("Épaisseur du calque"));
        QCOMPARE(script.seen.at(0).text, QString::fromUtf8("Choisissez l'épaisseur :"));
        QCOMPARE(script.seen.at(0).choices.size(), 12);
        QCOMPARE(script.seen.at(0).initial, QStringLiteral("Auto"));
        // "Auto" is -3, not the layer's 15: one step.
        QCOMPARE(s.steps(), before + 1);
        s.panel.table->cellDoubleClicked(row_of(s.panel, "Murs"), LayerPanel::LINEWEIGHT);
        // "0.50 mm" is stored as 50, hundredths of a millimetre, like the 15 shown as "0.15 mm".
        QCOMPARE(capture_layer(s.doc, "Murs")->lineweight, 50);
        QCOMPARE(s.cell("Murs", LayerPanel::LINEWEIGHT)->text(), QStringLiteral("0.50 mm"));
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Épaisseur de calque"));
        // The value the layer has already: no step.
        script.input("0.50 mm");
        s.panel.table->cellDoubleClicked(row_of(s.panel, "Murs"), LayerPanel::LINEWEIGHT);
        QCOMPARE(script.seen.at(2).initial, QStringLiteral("0.50 mm"));
        QCOMPARE(s.steps(), before + 2);
    }

    void linetype_choice()
    {
        Session s;
        test::ModalScript script;
        script.input("HIDDEN");
        s.panel.table->cellDoubleClicked(row_of(s.panel, "Murs"), LayerPanel::LINETYPE);
        QCOMPARE(script.seen.at(0).title, QStringLiteral("Type de ligne du calque"));
        // The offered list starts with these four names, and a layer whose linetype Session never
        // set opens on "CONTINUOUS".
        QCOMPARE(script.seen.at(0).choices.mid(0, 4), (QStringList{"CONTINUOUS", "DASHED", "HIDDEN", "CENTER"}));
        QCOMPARE(script.seen.at(0).initial, QStringLiteral("CONTINUOUS"));
        QCOMPARE(capture_layer(s.doc, "Murs")->linetype, QStringLiteral("HIDDEN"));
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Type de ligne"));
        // The canvas draws the layer's lines with the dashes of the new linetype.
        const auto* line = dynamic_cast<const QGraphicsLineItem*>(s.w.canvas->items_map.at(s.lines[0]));
        QVERIFY(line);
        // After the change the line item's pen uses a custom dash pattern; undo brings back a
        // solid pen.
        QCOMPARE(line->pen().style(), Qt::CustomDashLine);
        s.w.undo();
        line = dynamic_cast<const QGraphicsLineItem*>(s.w.canvas->items_map.at(s.lines[0]));
        QCOMPARE(line->pen().style(), Qt::SolidLine);
    }

    void colour_choice()
    {
        Session s;
        test::ModalScript script;
        // Two answers: pure red, then an invalid QColor, which the second double-click must treat
        // as no choice and add no step.
        script.color(QColor(255, 0, 0)).color(QColor());
        const std::size_t before = s.steps();
        s.panel.table->cellDoubleClicked(row_of(s.panel, "Murs"), LayerPanel::COLOR);
        QCOMPARE(script.seen.at(0).title, QStringLiteral("Couleur du calque Murs"));
        // The chosen red is stored as colour 1, the index whose swatch theme::aci_to_qcolor(1)
        // gives.
        QCOMPARE(capture_layer(s.doc, "Murs")->color, 1);
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Couleur de calque"));
        QCOMPARE(s.cell("Murs", LayerPanel::COLOR)->background().color(), theme::aci_to_qcolor(1));
        s.panel.table->cellDoubleClicked(row_of(s.panel, "Murs"), LayerPanel::COLOR);
        QCOMPARE(s.steps(), before + 1);
    }

    void the_theme_repaints_the_swatches()
    {
        Session s;
        s.w.set_canvas_theme("dark");
        // The swatch is compared with aci_to_qcolor(7) after each switch, so it must be repainted
        // with whatever that function gives under the theme now in force.
        QCOMPARE(s.cell("0", LayerPanel::COLOR)->background().color(), theme::aci_to_qcolor(7));
        s.w.set_canvas_theme("light");
        QCOMPARE(s.cell("0", LayerPanel::COLOR)->background().color(), theme::aci_to_qcolor(7));
    }
};

KORVEL_TEST_MAIN(TestLayerPanel)

}  // namespace test_layer_panel

#include "test_layer_panel.moc"
