// The properties panel as a user works it: the selection of the canvas shown, the marker of
// differing values, one undo step for the whole selection, each geometric field typed and undone,
// values refused, and the panel following undo, redo, other commands and new drawings.
#include "core/document.h"
#include "core/edit_commands.h"
#include "core/freehand.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/support_drawing.h"
#include "core/support_env.h"
#include "ui/main_window.h"
#include "ui/property_fields.h"
#include "ui/property_panel.h"
#include "ui/support_dialogs.h"
#include "view/canvas.h"
#include "view/theme.h"

#include "dxf/attributes.h"
#include "dxf/entities.h"

#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "test_main.h"

#include <functional>

namespace test_property_panel {

using namespace korvel;
using test::data_of;

namespace {

// Shortens the many literals that hold accented letters and must be read as UTF-8.
QString utf8(const char* text) { return QString::fromUtf8(text); }

// Members are built in order: the window first, then references to its document and its properties
// panel, which is why w must come first.
struct Session {
    MainWindow w;
    Document& doc = *w.document;
    PropertyEditor& panel = *w.property_editor;

    // Each added entity goes through the history as its own step, so a fresh session with one
    // entity counts one step, and a single edit brings steps() to 2.
    dxf::Entity* add(dxf::Entity* e)
    {
        doc.history().add_command(std::make_unique<AddEntityCommand>(&doc, e, "Ajout"));
        return e;
    }
    // The canvas's selection, as clicks make it.
    void select(const std::vector<dxf::Entity*>& entities)
    {
        // The old selection is cleared first so the panel sees exactly the listed entities; an
        // empty list leaves nothing selected.
        w.canvas->clear_selection();
        for (dxf::Entity* e : entities) w.canvas->set_entity_selected(e, true);
    }
    // Counts the steps that can be undone, which the tests use to prove an edit made exactly one
    // step or none.
    std::size_t steps() const { return doc.history().undo_stack.size(); }
    QLineEdit* edit(Field field) const { return panel.field_edits.at(field); }
    QString shown(Field field) const { return edit(field)->text(); }
    // Typed as a user does, then Return.
    void type(Field field, const QString& text)
    {
        // Selecting all before inserting replaces the whole field, and Return commits it as the
        // user confirms it.
        QLineEdit* e = edit(field);
        e->selectAll();
        e->insert(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    void choose(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        // A missing entry fails the running test at once, naming the text that was not found.
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
    }
    bool geometric_row_shown() const
    {
        // True as soon as any field edit row is visible, so a false result means the panel shows
        // no geometric fields at all.
        for (const auto& [field, edit] : panel.field_edits)
            if (panel.row_shown(edit)) return true;
        return false;
    }
};

dxf::Entity* solid_square_hatch(Document& doc, const char* pattern, double scale = 1)
{
    dxf::HatchData h;
    h.pattern_name = pattern;
    h.pattern_scale = scale;
    // Only the exact name "SOLID" makes a solid fill; any other name is a pattern.
    h.solid = std::string_view(pattern) == "SOLID";
    dxf::HatchPath outer;
    // In DXF boundary path flags, 1 marks an outer boundary and 2 a polyline path, so 3 makes this
    // a closed outer polyline boundary.
    outer.flags = 3;
    outer.is_polyline = true;
    // A 100 by 100 square whose corner is at the origin.
    outer.vertices = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    h.paths = {outer};
    return dxf::add_hatch(doc.modelspace(), h);
}

dxf::Vec3 point_attribute(const dxf::Entity* e, const char* name)
{
    // Throws if the attribute is not a point; the optional is read without a check, so the
    // attribute must exist.
    return std::get<dxf::Vec3>(*dxf::get_attribute(*e, name));
}

double real_attribute(const dxf::Entity* e, const char* name)
{
    // Throws if the attribute is not a real number; like the point helper, it reads the optional
    // without a check.
    return std::get<double>(*dxf::get_attribute(*e, name));
}

using Make = std::function<dxf::Entity*(Document&)>;

// These makers and the lambdas in the data rows give each row a fresh entity in its own session.
dxf::Entity* a_line(Document& d) { return d.add_line({1, 2}, {3, 4}); }
dxf::Entity* a_circle(Document& d) { return d.add_circle({1, 2}, 3); }
dxf::Entity* a_text(Document& d) { return d.add_text("Salon", {0, 0}, 2.5); }
using Read = std::function<double(const dxf::Entity*)>;

}  // namespace

}  // namespace test_property_panel
// The macro must stand at global scope, hence the namespace is closed and reopened; without it the
// QTest columns could not hold Field, Make or Read values.
Q_DECLARE_METATYPE(korvel::Field)
Q_DECLARE_METATYPE(test_property_panel::Make)
Q_DECLARE_METATYPE(test_property_panel::Read)
namespace test_property_panel {

class TestPropertyPanel : public QObject {
    Q_OBJECT

private slots:
    void init() { test::use_private_settings(); }

    void the_dock_holds_the_panel_and_nothing_is_shown_at_start()
    {
        Session s;
        QCOMPARE(s.w.property_dock->widget(), &s.panel);
        // With no selection the title shows the plain heading, and the colour list starts on its
        // by-layer entry.
        QCOMPARE(s.panel.title->text(), utf8("<b>Propriétés de l'objet</b>"));
        QCOMPARE(s.panel.color_combo->currentText(), QStringLiteral("DuCalque"));
        QVERIFY(!s.geometric_row_shown());
        QStringList colors;
        // The named colours appear in this order, with the entry that opens the colour dialog
        // last.
        for (int i = 0; i < s.panel.color_combo->count(); ++i) colors << s.panel.color_combo->itemText(i);
        QCOMPARE(colors, (QStringList{"DuCalque", "Rouge", "Jaune", "Vert", "Cyan", "Bleu", "Magenta", "Blanc", "Gris",
                                      "Autre..."}));
        QCOMPARE(s.panel.linetype_combo->itemText(0), QStringLiteral("DuCalque"));
        // The by-layer entry comes first in the linetype list, so DASHED must be found later in
        // it.
        QVERIFY(s.panel.linetype_combo->findText("DASHED") > 0);
        // The pattern list holds exactly the known hatch patterns while no hatch is selected.
        QCOMPARE(s.panel.pattern_combo->count(), int(HATCH_PATTERNS.size()));
    }

    // Twenty lines on two layers: the marker, then one step that moves only those not already there.
    void a_mixed_selection_changes_in_one_step()
    {
        Session s;
        s.doc.history().add_command(std::make_unique<AddLayerCommand>(&s.doc, "Murs"));
        std::vector<dxf::Entity*> lines;
        for (int i = 0; i < 20; ++i) {
            lines.push_back(s.add(s.doc.add_line({0, double(i)}, {10, double(i)})));
            // Odd lines go on "Murs" and even ones stay on layer "0"; the first ten get colour 1
            // and the rest colour 3, so both layer and colour differ across the selection.
            if (i % 2) lines.back()->set_layer("Murs");
            lines.back()->set_color(i < 10 ? 1 : 3);
        }
        s.select(lines);
        QCOMPARE(s.panel.title->text(), utf8("<b>Propriétés — 20 objets</b>"));
        QCOMPARE(s.panel.layer_combo->currentText(), utf8("— varie —"));
        QCOMPARE(s.panel.color_combo->currentText(), utf8("— varie —"));
        // All lines share the by-layer linetype, so that field shows a real value rather than the
        // marker.
        QCOMPARE(s.panel.linetype_combo->currentText(), QStringLiteral("DuCalque"));
        QCOMPARE(s.panel.type_field->text(), QStringLiteral("LINE"));
        // A selection of several entities shows no geometric fields, even when they all have the
        // same type.
        QVERIFY(!s.geometric_row_shown());

        const std::size_t before = s.steps();
        s.choose(s.panel.layer_combo, "Murs");
        QCOMPARE(s.steps(), before + 1);
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Changement de calque"));
        const auto* step = dynamic_cast<const ModifyEntitiesAttributeCommand*>(s.doc.history().undo_stack.back().get());
        QVERIFY(step);
        // Only the ten even lines were on another layer, so the single step holds just those ten.
        QCOMPARE(step->entities.size(), std::size_t(10));
        for (const dxf::Entity* e : lines) QCOMPARE(e->layer(), "Murs");
        QCOMPARE(s.panel.layer_combo->currentText(), QStringLiteral("Murs"));
        // Once all values agree, the marker entry is removed from the list, not just left
        // unselected.
        QCOMPARE(s.panel.layer_combo->findText(utf8("— varie —")), -1);

        s.choose(s.panel.color_combo, "Bleu");
        QCOMPARE(s.steps(), before + 2);
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Couleur"));
        // The named entry "Bleu" maps to colour index 5.
        for (const dxf::Entity* e : lines) QCOMPARE(e->color(), 5);

        s.choose(s.panel.linetype_combo, "DASHED");
        QCOMPARE(s.steps(), before + 3);
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Type de ligne"));
        for (const dxf::Entity* e : lines) QCOMPARE(e->linetype(), "DASHED");

        // The history's steps, not the panel's: the panel follows them.
        s.w.undo();
        QCOMPARE(s.panel.linetype_combo->currentText(), QStringLiteral("DuCalque"));
        s.w.undo();
        QCOMPARE(s.panel.color_combo->currentText(), utf8("— varie —"));
        s.w.undo();
        QCOMPARE(s.panel.layer_combo->currentText(), utf8("— varie —"));
        QCOMPARE(lines[0]->layer(), "0");
        // The undo of the layer step gives each line its own layer back: even lines to "0", odd
        // ones kept on "Murs".
        QCOMPARE(lines[1]->layer(), "Murs");
        s.w.redo();
        QCOMPARE(s.panel.layer_combo->currentText(), QStringLiteral("Murs"));

        s.w.undo();
        // Undo after redo brings the marker back as the first entry, index 0.
        QCOMPARE(s.panel.layer_combo->currentText(), utf8("— varie —"));
        QCOMPARE(s.panel.layer_combo->findText(utf8("— varie —")), 0);
    }

    // The view restyles its items in place: the colour is seen once the selection is left, the
    // dashes at once, and a layer that is off hides the entity and takes it out of the selection.
    void the_view_follows_a_change_of_look()
    {
        Session s;
        s.doc.history().add_command(std::make_unique<AddLayerCommand>(&s.doc, "Masque"));
        // The layer's state is captured, then a command switches it to not visible, so "Masque" is
        // an off layer before any line uses it.
        const LayerState state = *capture_layer(s.doc, "Masque");
        s.doc.history().add_command(std::make_unique<LayerAttributesCommand>(&s.doc, "Masque", state,
                                                                             state.with_visible(false), "Visibilite"));
        dxf::Entity* a = s.add(s.doc.add_line({0, 0}, {10, 0}));
        dxf::Entity* b = s.add(s.doc.add_line({0, 5}, {10, 5}));
        auto pen_of = [&](dxf::Entity* e) {
            return dynamic_cast<const QGraphicsLineItem*>(s.w.canvas->items_map.at(e))->pen();
        };
        s.select({a, b});
        s.choose(s.panel.linetype_combo, "DASHED");
        // The dash pattern shows on the item at once, while its pen colour stays the selection
        // colour.
        QCOMPARE(pen_of(a).style(), Qt::CustomDashLine);
        QCOMPARE(pen_of(a).color(), theme::color("selection"));
        s.choose(s.panel.color_combo, "Vert");
        s.select({});
        // With nothing selected the green chosen before becomes visible, which is ACI colour 3.
        QCOMPARE(pen_of(a).color(), theme::aci_to_qcolor(3));
        QCOMPARE(pen_of(b).style(), Qt::CustomDashLine);

        s.select({a, b});
        // Moving the entities onto the off layer hides their items and takes them out of the
        // selection.
        s.choose(s.panel.layer_combo, "Masque");
        QVERIFY(!s.w.canvas->items_map.at(a)->isVisible());
        QVERIFY(s.w.canvas->selected_entities().empty());
        // The panel follows the canvas selection and is left with no entity.
        QVERIFY(s.panel.entities().empty());
        s.w.undo();
        QVERIFY(s.w.canvas->items_map.at(a)->isVisible());
    }

    void a_line_and_a_circle_show_their_types_and_no_geometry()
    {
        Session s;
        dxf::Entity* line = s.add(s.doc.add_line({0, 0}, {1, 0}));
        dxf::Entity* circle = s.add(s.doc.add_circle({0, 0}, 1));
        s.select({line, circle});
        QCOMPARE(s.panel.title->text(), utf8("<b>Propriétés — 2 objets</b>"));
        // The types are listed as CIRCLE, LINE although the line was added first.
        QCOMPARE(s.panel.type_field->text(), QStringLiteral("CIRCLE, LINE"));
        QVERIFY(!s.geometric_row_shown());
        // Neither the hatch pattern row nor the freehand smoothing row is shown for these types.
        QVERIFY(!s.panel.row_shown(s.panel.pattern_combo));
        QVERIFY(!s.panel.row_shown(s.panel.smoothing_box));
    }

    void a_colour_outside_the_list_and_the_colour_dialog()
    {
        Session s;
        dxf::Entity* line = s.add(s.doc.add_line({0, 0}, {1, 0}));
        // Colour 30 has no named entry in the list.
        line->set_color(30);
        s.select({line});
        QComboBox* colors = s.panel.color_combo;
        // An index outside the named colours gets an entry of its own, placed just before the
        // dialog entry.
        QCOMPARE(colors->currentText(), QStringLiteral("Indice 30"));
        QCOMPARE(colors->currentIndex(), colors->count() - 2);
        QCOMPARE(colors->itemText(colors->count() - 1), QStringLiteral("Autre..."));

        const std::size_t before = s.steps();
        // A snapshot of the entity's data, to prove a cancelled dialog leaves it untouched.
        const QStringList data = data_of(line);
        {
            test::ModalScript script;
            // The scripted dialog answers with an invalid colour, which the panel treats as a
            // cancel.
            script.color(QColor());
            s.choose(colors, "Autre...");
            QVERIFY(script.finished());
            QCOMPARE(script.seen.front().title, QStringLiteral("Couleur de l'objet"));
            // The dialog opens with the entity's present colour, converted from index 30.
            QCOMPARE(script.seen.front().initial, theme::aci_to_qcolor(30).name());
        }
        // No step, no change to the data, and the list goes back to showing the entity's own
        // colour.
        QCOMPARE(s.steps(), before);
        QCOMPARE(data_of(line), data);
        QCOMPARE(colors->currentText(), QStringLiteral("Indice 30"));
        {
            test::ModalScript script;
            // Pure red is taken as ACI colour 1, which the list shows by its name.
            script.color(QColor(255, 0, 0));
            s.choose(colors, "Autre...");
            QVERIFY(script.finished());
        }
        QCOMPARE(s.steps(), before + 1);
        QCOMPARE(line->color(), 1);
        QCOMPARE(colors->currentText(), QStringLiteral("Rouge"));
    }

    // Every field typed changes exactly its value, in one step, and the undo gives the entity back.
    void each_geometric_field_changes_its_value_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Read>("read");
        QTest::addColumn<double>("expected");
        const Make line = a_line, circle = a_circle, text = a_text;
        // An arc centred at (1, 2) with radius 3, from 10 to 80 degrees.
        const Make arc = [](Document& d) { return d.add_arc({1, 2}, 3, 10, 80); };
        const Make mtext = [](Document& d) { return dxf::add_mtext(d.modelspace(), "Cuisine", {0, 0, 0}, 2.5); };
        // Each builder returns a reader for one coordinate or number of a named attribute, so one
        // column serves points and reals alike.
        auto x = [](const char* name) { return Read([name](const dxf::Entity* e) { return point_attribute(e, name).x; }); };
        auto y = [](const char* name) { return Read([name](const dxf::Entity* e) { return point_attribute(e, name).y; }); };
        auto real = [](const char* name) { return Read([name](const dxf::Entity* e) { return real_attribute(e, name); }); };
        // The typed texts cover a comma decimal, a minus sign, surrounding spaces and an exponent,
        // all accepted as numbers.
        QTest::newRow("line X1") << line << Field::X1 << "12,5" << x("start") << 12.5;
        QTest::newRow("line Y1") << line << Field::Y1 << "-7.25" << y("start") << -7.25;
        QTest::newRow("line X2") << line << Field::X2 << "100" << x("end") << 100.0;
        QTest::newRow("line Y2") << line << Field::Y2 << " 0,001 " << y("end") << 0.001;
        QTest::newRow("circle centre X") << circle << Field::CenterX << "5" << x("center") << 5.0;
        QTest::newRow("circle centre Y") << circle << Field::CenterY << "-5" << y("center") << -5.0;
        QTest::newRow("circle radius") << circle << Field::Radius << "0,5" << real("radius") << 0.5;
        QTest::newRow("arc centre X") << arc << Field::CenterX << "1e3" << x("center") << 1000.0;
        QTest::newRow("arc centre Y") << arc << Field::CenterY << "2.5" << y("center") << 2.5;
        QTest::newRow("arc radius") << arc << Field::Radius << "7" << real("radius") << 7.0;
        QTest::newRow("text height") << text << Field::TextHeight << "4,5" << real("height") << 4.5;
        // The height of a multi-line text is read from char_height, not height as for a plain
        // text.
        QTest::newRow("mtext height") << mtext << Field::TextHeight << "1.75" << real("char_height") << 1.75;
    }
    void each_geometric_field_changes_its_value()
    {
        QFETCH(Make, make);
        QFETCH(Field, field);
        QFETCH(QString, typed);
        QFETCH(Read, read);
        QFETCH(double, expected);
        Session s;
        dxf::Entity* e = s.add(make(s.doc));
        s.select({e});
        // The field must be visible for the entity's type before it can be typed in.
        QVERIFY(s.panel.row_shown(s.edit(field)));
        const QString former = s.shown(field);
        const QStringList before = data_of(e);
        std::map<Field, QString> others;
        // Length and area are left out because they follow from the geometry and change with the
        // edited value.
        for (const auto& [f, edit] : s.panel.field_edits)
            if (f != field && s.panel.row_shown(edit) && f != Field::Length && f != Field::Area) others[f] = edit->text();

        s.type(field, typed);
        // Two steps: the add and the single edit.
        QCOMPARE(s.steps(), std::size_t(2));
        QCOMPARE(read(e), expected);
        // The field shows the new value through format_number, the same formatting the panel uses.
        QCOMPARE(s.shown(field), format_number(expected));
        // Every other visible field keeps its text, so the edit changed exactly one value.
        for (const auto& [f, text] : others) QCOMPARE(s.shown(f), text);
        // The z of a point is kept.
        QVERIFY(s.doc.history().undo());
        // Undo restores all of the entity's data, not just the edited coordinate.
        QCOMPARE(data_of(e), before);
        QCOMPARE(s.shown(field), former);
        // Redo gives the typed value back, both in the entity and in the field.
        QVERIFY(s.doc.history().redo());
        QCOMPARE(read(e), expected);
        QCOMPARE(s.shown(field), format_number(expected));
    }

    void a_text_is_typed_and_an_mtext_is_not()
    {
        Session s;
        dxf::Entity* text = s.add(s.doc.add_text("Salon", {0, 0}));
        s.select({text});
        QCOMPARE(s.shown(Field::Text), QStringLiteral("Salon"));
        // A plain text can be typed, and the change takes one step labelled as a modification.
        s.type(Field::Text, utf8("Séjour 2"));
        QCOMPARE(std::get<std::string>(*dxf::get_attribute(*text, "text")), "Séjour 2");
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Modification"));
        s.w.undo();
        QCOMPARE(s.shown(Field::Text), QStringLiteral("Salon"));

        dxf::Entity* mtext = s.add(dxf::add_mtext(s.doc.modelspace(), "A\\PB", {0, 0, 0}));
        s.select({mtext});
        // A multi-line text shows its paragraph break as " | " and cannot be typed, since its
        // field is read only.
        QCOMPARE(s.shown(Field::Text), QStringLiteral("A | B"));
        QVERIFY(s.edit(Field::Text)->isReadOnly());
    }

    // A confirmed field that was not changed makes no step.
    void an_unchanged_field_makes_no_step()
    {
        Session s;
        // The field shows this x rounded, so committing the shown text would change the value; an
        // untouched field must not.
        dxf::Entity* line = s.add(s.doc.add_line({1.23456, 2}, {3, 4}));
        s.select({line});
        QTest::keyClick(s.edit(Field::X1), Qt::Key_Return);
        // One step only, the add, and the exact value 1.23456 is kept.
        QCOMPARE(s.steps(), std::size_t(1));
        QCOMPARE(point_attribute(line, "start").x, 1.23456);
    }

    void bad_values_are_refused_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const Make line = a_line, circle = a_circle, text = a_text;
        QTest::newRow("letters") << line << Field::X1 << "abc" << utf8("Valeur refusée : « abc » n'est pas un nombre.");
        QTest::newRow("empty") << line << Field::Y2 << "" << utf8("Valeur refusée : «  » n'est pas un nombre.");
        // A comma is accepted as a decimal sign, but more than one makes the text no longer a
        // number.
        QTest::newRow("two numbers") << line << Field::X2 << "1,2,3" << utf8("Valeur refusée : « 1,2,3 » n'est pas un nombre.");
        // Values beyond 1e12 in size, including infinity, are refused as outside the drawing's
        // limits.
        QTest::newRow("too far") << line << Field::Y1 << "2e12"
                                 << utf8("Valeur refusée : 2e12 dépasse les limites du dessin (1e12 au plus).");
        QTest::newRow("infinite") << circle << Field::CenterX << "inf"
                                  << utf8("Valeur refusée : inf dépasse les limites du dessin (1e12 au plus).");
        QTest::newRow("zero radius") << circle << Field::Radius << "0" << utf8("Valeur refusée : le rayon doit être supérieur à 0.");
        QTest::newRow("negative radius") << circle << Field::Radius << "-2"
                                         << utf8("Valeur refusée : le rayon doit être supérieur à 0.");
        // "0,0" is read as zero, so the height is refused like a zero radius.
        QTest::newRow("zero height") << text << Field::TextHeight << "0,0"
                                     << utf8("Valeur refusée : la taille du texte doit être supérieure à 0.");
        // Blank text made of spaces counts as empty.
        QTest::newRow("empty text") << text << Field::Text << "  "
                                    << utf8("Valeur refusée : le texte ne peut pas être vide.");
    }
    void bad_values_are_refused()
    {
        QFETCH(Make, make);
        QFETCH(Field, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Session s;
        dxf::Entity* e = s.add(make(s.doc));
        s.select({e});
        const QString former = s.shown(field);
        const QStringList before = data_of(e);
        s.type(field, typed);
        // The refusal is reported in the window's message, and the field shows its former value
        // again.
        QCOMPARE(s.w.last_message(), message);
        QCOMPARE(s.shown(field), former);
        QCOMPARE(data_of(e), before);
        // Still only the add step: nothing refused reaches the history.
        QCOMPARE(s.steps(), std::size_t(1));
    }

    void measures_are_shown_read_only_data()
    {
        QTest::addColumn<Make>("make");
        // An empty expected value means the row must be hidden.
        QTest::addColumn<QString>("length");   // empty: no row
        QTest::addColumn<QString>("area");
        // A quarter arc of radius 2 has length 2π/4 × 2 = π ≈ 3.1416, and an arc shows no area.
        QTest::newRow("quarter arc of radius 2") << Make([](Document& d) { return d.add_arc({0, 0}, 2, 0, 90); })
                                                 << "3.1416" << "";
        QTest::newRow("closed square") << Make([](Document& d) {
            return d.add_lwpolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
        }) << "40.0000" << "100.0000";
        QTest::newRow("open square") << Make([](Document& d) {
            return d.add_lwpolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
        }) << "30.0000" << "";
        // A circle of radius 1 shows area π and no length row.
        QTest::newRow("circle") << Make([](Document& d) { return d.add_circle({0, 0}, 1); }) << "" << "3.1416";
    }
    void measures_are_shown_read_only()
    {
        QFETCH(Make, make);
        QFETCH(QString, length);
        QFETCH(QString, area);
        Session s;
        s.select({s.add(make(s.doc))});
        for (const auto& [field, expected] : {std::pair{Field::Length, length}, std::pair{Field::Area, area}}) {
            QCOMPARE(s.panel.row_shown(s.edit(field)), !expected.isEmpty());
            if (expected.isEmpty()) continue;
            QCOMPARE(s.shown(field), expected);
            // Measured values are shown but cannot be typed.
            QVERIFY(s.edit(field)->isReadOnly());
        }
    }

    void a_hatch_shows_its_fill_and_changes_it()
    {
        Session s;
        dxf::Entity* solid = s.add(solid_square_hatch(s.doc, "SOLID"));
        s.select({solid});
        QVERIFY(s.panel.row_shown(s.panel.pattern_combo));
        // A solid fill shows under its own name, and the scale box is disabled because it has no
        // pattern to scale.
        QCOMPARE(s.panel.pattern_combo->currentText(), QStringLiteral("Aplat plein"));
        QVERIFY(!s.panel.scale_box->isEnabled());

        s.choose(s.panel.pattern_combo, utf8("Hachures 45° (ANSI31)"));
        QCOMPARE(s.steps(), std::size_t(2));
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Motif de hachure"));
        QCOMPARE(hatch_fill(*solid)->pattern, QStringLiteral("ANSI31"));
        QVERIFY(s.panel.scale_box->isEnabled());
        // Switching to a pattern enables the scale box, which shows the hatch's own scale.
        QCOMPARE(s.panel.scale_box->value(), hatch_fill(*solid)->scale);

        // Each new scale value from the box commits a step at once, without Return.
        s.panel.scale_box->setValue(2.5);
        QCOMPARE(s.steps(), std::size_t(3));
        QCOMPARE(hatch_fill(*solid)->scale, 2.5);
        s.w.undo();
        // Undo puts the former scale back in both the hatch and the box.
        QCOMPARE(s.panel.scale_box->value(), hatch_fill(*solid)->scale);
        QVERIFY(hatch_fill(*solid)->scale != 2.5);
        s.w.undo();
        QCOMPARE(s.panel.pattern_combo->currentText(), QStringLiteral("Aplat plein"));

        // A scale far above the usual ones, as metric drawings with inch patterns carry, is shown
        // and stepped from its own value.
        dxf::Entity* large = s.add(solid_square_hatch(s.doc, "ANSI31", 2037.5));
        s.select({large});
        QCOMPARE(s.panel.scale_box->value(), 2037.5);
        // The box steps from the hatch's own value, here 2037.5 to 2037.6, rather than from a
        // bounded default range.
        s.panel.scale_box->stepUp();
        QCOMPARE(hatch_fill(*large)->scale, 2037.6);

        // A pattern the list does not offer is shown by its name.
        dxf::Entity* odd = s.add(solid_square_hatch(s.doc, "Motif_maison"));
        s.select({odd});
        // The name is shown upper-case and added to the list as one extra entry.
        QCOMPARE(s.panel.pattern_combo->currentText(), QStringLiteral("MOTIF_MAISON"));
        QCOMPARE(s.panel.pattern_combo->count(), int(HATCH_PATTERNS.size()) + 1);
    }

    void a_freehand_trace_shows_its_smoothing()
    {
        Session s;
        freehand::Points raw;
        // 61 raw points along a sine wave, with a small repeating offset from i % 3.
        for (int i = 0; i <= 60; ++i) raw.emplace_back(i, 10 * std::sin(i / 4.0) + (i % 3));
        dxf::Entity* p = s.doc.add_lwpolyline({{0, 0}, {1, 1}});
        // The raw trace is stored on the polyline with smoothing level 1 before the add, so the
        // add step already holds a freehand trace.
        freehand::store(*p, raw, 1);
        s.add(p);
        s.select({p});
        QCOMPARE(s.panel.type_field->text(), QStringLiteral("Dessin libre"));
        QVERIFY(s.panel.row_shown(s.panel.smoothing_box));
        QCOMPARE(s.panel.smoothing_box->value(), 1);
        // The box's range comes from the freehand smoothing limits.
        QCOMPARE(s.panel.smoothing_box->minimum(), freehand::MIN_LEVEL);
        QCOMPARE(s.panel.smoothing_box->maximum(), freehand::MAX_LEVEL);
        // Changing the box re-smooths the trace at level 6 and records a step labelled "Lissage".
        s.panel.smoothing_box->setValue(6);
        QCOMPARE(freehand::level_of(p), 6);
        QCOMPARE(s.doc.history().undo_label(), QStringLiteral("Lissage"));
        s.w.undo();
        QCOMPARE(s.panel.smoothing_box->value(), 1);
    }

    // Without a click in the panel: the selection, commands of others, deletion, layers, new drawings.
    void the_panel_follows_the_drawing()
    {
        Session s;
        dxf::Entity* line = s.add(s.doc.add_line({1, 2}, {3, 4}));
        s.select({line});
        QCOMPARE(s.shown(Field::X1), QStringLiteral("1.0000"));

        // A move made by another command, not by the panel, still updates the shown X1: 1 + 10 =
        // 11.
        s.doc.history().add_command(std::make_unique<TranslateCommand>(&s.doc, std::vector{line}, 10.0, 0.0));
        QCOMPARE(s.shown(Field::X1), QStringLiteral("11.0000"));
        s.w.undo();
        QCOMPARE(s.shown(Field::X1), QStringLiteral("1.0000"));

        s.doc.history().add_command(std::make_unique<AddLayerCommand>(&s.doc, "Murs"));
        s.doc.history().add_command(std::make_unique<ModifyEntitiesAttributeCommand>(
            &s.doc, std::vector{line}, "layer", std::string("Murs"), QStringLiteral("Changement de calque")));
        QCOMPARE(s.panel.layer_combo->currentText(), QStringLiteral("Murs"));
        s.doc.history().add_command(std::make_unique<RenameLayerCommand>(&s.doc, "Murs", "Cloisons"));
        QCOMPARE(s.panel.layer_combo->currentText(), QStringLiteral("Cloisons"));

        s.select({});
        QCOMPARE(s.panel.title->text(), utf8("<b>Propriétés de l'objet</b>"));
        QVERIFY(!s.geometric_row_shown());
        QVERIFY(s.panel.entities().empty());

        s.select({line});
        // Deleting the selected line empties the panel; undo restores it, and it shows again only
        // once reselected.
        s.w.canvas->delete_selected();
        QVERIFY(s.panel.entities().empty());
        QVERIFY(!s.geometric_row_shown());
        s.w.undo();
        s.select({line});
        QCOMPARE(s.panel.current_entity(), line);

        // A new drawing frees the entities: the panel holds none of them.
        s.doc.new_document();
        QVERIFY(s.panel.entities().empty());
        QCOMPARE(s.panel.title->text(), utf8("<b>Propriétés de l'objet</b>"));
        QCOMPARE(s.panel.layer_combo->count(), int(layer_names(s.doc).size()));
        dxf::Entity* circle = s.add(s.doc.add_circle({0, 0}, 2));
        s.select({circle});
        // A new entity in the new drawing is shown normally, with its radius formatted to four
        // decimals.
        QCOMPARE(s.shown(Field::Radius), QStringLiteral("2.0000"));
    }

    void the_swatches_follow_the_theme()
    {
        Session s;
        dxf::Entity* line = s.add(s.doc.add_line({0, 0}, {1, 0}));
        // Colour 7 is named "Blanc" in both themes, though its swatch may be drawn differently.
        line->set_color(7);
        s.select({line});
        for (const char* theme : {"dark", "light"}) {
            s.w.set_canvas_theme(theme);
            QCOMPARE(s.panel.color_combo->currentText(), QStringLiteral("Blanc"));
            // The centre pixel of a 14 by 14 swatch is compared with aci_to_qcolor(7) as it
            // answers after each theme switch, so the swatch is redrawn for the theme.
            const QImage icon = s.panel.color_combo->itemIcon(s.panel.color_combo->currentIndex()).pixmap(14, 14).toImage();
            QCOMPARE(icon.pixelColor(7, 7), theme::aci_to_qcolor(7));
        }
    }
};

KORVEL_TEST_MAIN(TestPropertyPanel)

}  // namespace test_property_panel

#include "test_property_panel.moc"
