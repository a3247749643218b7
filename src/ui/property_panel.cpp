/*
 * PropertyEditor shows the selection and turns edits made in its widgets into history commands.
 * set_properties stores the entities as references (shown_) and as sorted addresses
 * (shown_sorted_); show_entities resolves the references, drops dead entities, hides the
 * single-entity rows, then fills the shared values and, for exactly one entity, that entity's own
 * rows. Each combo entry carries its value as item data, and the MIXED marker alone sits at index
 * 0 without data. Every fill is done under a QSignalBlocker so that showing a value is never taken
 * as an edit. Document signals re-show the panel, deferred to the end of a batch.
 */
#include "property_panel.h"

#include "main_window.h"
#include "property_fields.h"

#include "core/document.h"
#include "core/edit_commands.h"
#include "core/freehand.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "core/linetypes.h"
#include "view/theme.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace korvel {

namespace {

QString utf8(const char* text) { return QString::fromUtf8(text); }

const QString TITLE = QString::fromUtf8("<b>Propriétés de l'objet</b>");

// ByLayer and "Autre..." have no fixed colour, so they get a neutral grey square.
QIcon swatch(int aci)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(aci == BY_LAYER_COLOR || aci == OTHER_COLOR ? QColor(120, 120, 120) : theme::aci_to_qcolor(aci));
    return QIcon(pixmap);
}

// Every entry of the lists carries its value as data; the marker alone has none.
bool has_marker(const QComboBox* combo) { return combo->count() > 0 && !combo->itemData(0).isValid(); }

void show_marker(QComboBox* combo)
{
    // Blocked so that moving to the marker is not handled as a choice; the marker is inserted only
    // once.
    const QSignalBlocker quiet(combo);
    if (!has_marker(combo)) combo->insertItem(0, utf8(MIXED));
    combo->setCurrentIndex(0);
}

// Selects the entry of the value; a value missing from the list is appended to it.
void show_value(QComboBox* combo, const QString& value)
{
    // The marker is removed first so that the indexes found below point to real entries.
    const QSignalBlocker quiet(combo);
    if (has_marker(combo)) combo->removeItem(0);
    // MatchFixedString compares case-insensitively, so "walls" selects the entry "Walls".
    int index = combo->findData(value, Qt::UserRole, Qt::MatchFixedString);
    if (index < 0) {
        // A value missing from the list is added with itself as data and stays there until the
        // list is rebuilt.
        combo->addItem(value, value);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

bool same_name(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

PropertyEditor::PropertyEditor(MainWindow* main_window)
    : QWidget(main_window), main_window_(main_window), document_(main_window->document)
{
    // The widgets and form rows are created once here; later only the rows' visibility and the
    // contents change.
    title = new QLabel(TITLE, this);
    title->setTextFormat(Qt::RichText);
    layer_combo = new QComboBox(this);
    color_combo = new QComboBox(this);
    linetype_combo = new QComboBox(this);
    type_field = new QLineEdit(this);
    type_field->setReadOnly(true);
    pattern_combo = new QComboBox(this);
    // The French label is shown and the file's pattern name is kept as item data.
    for (const auto& [label, name] : HATCH_PATTERNS) pattern_combo->addItem(utf8(label), utf8(name));
    scale_box = new QDoubleSpinBox(this);
    scale_box->setRange(MIN_HATCH_SCALE, MAX_HATCH_SCALE);
    scale_box->setSingleStep(0.1);
    scale_box->setDecimals(2);
    // A value typed is applied once, at Return or when the box is left, not at every keystroke.
    scale_box->setKeyboardTracking(false);
    smoothing_box = new QSpinBox(this);
    smoothing_box->setRange(freehand::MIN_LEVEL, freehand::MAX_LEVEL);
    smoothing_box->setKeyboardTracking(false);
    smoothing_box->setToolTip(utf8("0 = tracé brut, 10 = très lissé. Le tracé d'origine est conservé : revenir en "
                                   "arrière redonne exactement la même courbe."));

    form = new QFormLayout;
    form->addRow(QStringLiteral("Calque:"), layer_combo);
    form->addRow(QStringLiteral("Couleur:"), color_combo);
    form->addRow(QStringLiteral("Type de ligne:"), linetype_combo);
    form->addRow(QStringLiteral("Type:"), type_field);
    form->addRow(QStringLiteral("Motif:"), pattern_combo);
    form->addRow(utf8("Échelle:"), scale_box);
    form->addRow(QStringLiteral("Lissage:"), smoothing_box);
    // Each geometric field gets one line edit, looked up by field in field_edits.
    for (Field field : {Field::X1, Field::Y1, Field::X2, Field::Y2, Field::CenterX, Field::CenterY, Field::Radius,
                        Field::Length, Field::Area, Field::Text, Field::TextHeight}) {
        auto* edit = new QLineEdit(this);
        field_edits[field] = edit;
        form->addRow(field_label(field), edit);
        // editingFinished fires on Return or when focus leaves; the captured field tells which
        // edit it was.
        connect(edit, &QLineEdit::editingFinished, this, [this, field] { on_field_edited(field); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addStretch();

    // Index signals stay blocked while show_* fill the combos, so these slots see only user
    // choices.
    connect(layer_combo, &QComboBox::currentIndexChanged, this, &PropertyEditor::on_layer_chosen);
    connect(color_combo, &QComboBox::currentIndexChanged, this, &PropertyEditor::on_color_chosen);
    connect(linetype_combo, &QComboBox::currentIndexChanged, this, &PropertyEditor::on_linetype_chosen);
    connect(pattern_combo, &QComboBox::currentIndexChanged, this, &PropertyEditor::on_pattern_chosen);
    connect(scale_box, &QDoubleSpinBox::valueChanged, this, &PropertyEditor::on_scale_changed);
    connect(smoothing_box, &QSpinBox::valueChanged, this, &PropertyEditor::on_smoothing_changed);

    // The three entity signals share one slot, which ignores entities that are not shown.
    connect(document_, &Document::entity_modified, this, &PropertyEditor::on_entity_changed);
    connect(document_, &Document::entity_restyled, this, &PropertyEditor::on_entity_changed);
    connect(document_, &Document::entity_removed, this, &PropertyEditor::on_entity_changed);
    // Batches can nest, so the start of a batch is counted rather than flagged.
    connect(document_, &Document::batch_started, this, [this] { ++batch_depth_; });
    connect(document_, &Document::batch_finished, this, &PropertyEditor::on_batch_finished);
    connect(document_, &Document::document_loaded, this, [this] {
        // The old drawing's entities are gone, so the shown set is emptied before the lists are
        // rebuilt; refresh_layers then shows the empty state.
        remember({});
        refresh_linetypes();
        refresh_layers();
    });

    // The colours are filled first because show_entities, reached through refresh_layers, looks up
    // colour entries.
    fill_colors();
    refresh_linetypes();
    refresh_layers();
}

// ---- What is shown

std::vector<dxf::Entity*> PropertyEditor::entities() const
{
    std::vector<dxf::Entity*> living;
    living.reserve(shown_.size());
    for (const EntityRef& ref : shown_)
        if (dxf::Entity* e = document_->resolve(ref); e && entity_is_linked(*document_, e)) living.push_back(e);
    return living;
}

dxf::Entity* PropertyEditor::current_entity() const
{
    const std::vector<dxf::Entity*> living = entities();
    // Null when no entity or several entities are shown.
    return living.size() == 1 ? living.front() : nullptr;
}

// setRowVisible hides the field widget together with its label, so the widget's hidden flag gives
// the row's state.
bool PropertyEditor::row_shown(QWidget* field) const { return !field->isHidden(); }

void PropertyEditor::remember(const std::vector<dxf::Entity*>& entities)
{
    // shown_ survives changes in the drawing; shown_sorted_ holds raw addresses, sorted for the
    // binary search in on_entity_changed.
    shown_ = entity_refs(*document_, entities);
    shown_sorted_.assign(entities.begin(), entities.end());
    std::sort(shown_sorted_.begin(), shown_sorted_.end());
}

void PropertyEditor::set_properties(const std::vector<dxf::Entity*>& entities)
{
    // Those out of the drawing leave when they are shown.
    remember(entities);
    show_entities();
}

void PropertyEditor::show_entities()
{
    const std::vector<dxf::Entity*> living = entities();
    // Entities that left the drawing leave the panel.
    if (living.size() != shown_.size()) remember(living);
    // All single-entity rows are hidden first and show_single reveals only those that apply, so
    // going from a hatch to a line leaves no pattern row.
    hide_single_rows();
    if (living.empty()) {
        title->setText(TITLE);
        type_field->clear();
        type_field->setToolTip({});
        // Nothing to differ: the marker goes.
        if (has_marker(layer_combo)) show_value(layer_combo, layer_combo->itemData(1).toString());
        if (has_marker(linetype_combo)) show_value(linetype_combo, utf8(BY_LAYER));
        const QSignalBlocker quiet(color_combo);
        if (has_marker(color_combo)) color_combo->removeItem(0);
        // After the marker is removed, this finds the ByLayer entry.
        color_combo->setCurrentIndex(color_combo->findData(BY_LAYER_COLOR));
        return;
    }
    // Three entities give "Propriétés — 3 objets".
    title->setText(living.size() == 1 ? TITLE : utf8("<b>Propriétés — %1 objets</b>").arg(living.size()));
    show_common(living);
    if (living.size() == 1) show_single(*living.front());
}

void PropertyEditor::show_common(const std::vector<dxf::Entity*>& living)
{
    const CommonValues common = common_values(living);
    if (common.layer) show_value(layer_combo, *common.layer);
    else show_marker(layer_combo);
    if (common.linetype) show_value(linetype_combo, *common.linetype);
    else show_marker(linetype_combo);
    // A long list of types is read from its start, and whole in the tool tip.
    type_field->setText(common.type);
    type_field->setCursorPosition(0);
    type_field->setToolTip(common.type);
    if (!common.color) {
        show_marker(color_combo);
        return;
    }
    const QSignalBlocker quiet(color_combo);
    if (has_marker(color_combo)) color_combo->removeItem(0);
    // A colour outside the choices, say 30, is inserted as "Indice 30" with its swatch;
    // fill_colors removes it again.
    int index = color_combo->findData(*common.color);
    if (index < 0) {
        // Just before "Autre...", which stays last.
        index = color_combo->count() - 1;
        color_combo->insertItem(index, swatch(*common.color), QStringLiteral("Indice %1").arg(*common.color),
                                *common.color);
    }
    color_combo->setCurrentIndex(index);
}

void PropertyEditor::hide_single_rows()
{
    for (QWidget* w : {static_cast<QWidget*>(pattern_combo), static_cast<QWidget*>(scale_box),
                       static_cast<QWidget*>(smoothing_box)})
        form->setRowVisible(w, false);
    for (const auto& [field, edit] : field_edits) form->setRowVisible(edit, false);
    // Cleared so that on_field_edited ignores fields not refilled for the current entity.
    field_texts_.clear();
}

void PropertyEditor::show_single(dxf::Entity& entity)
{
    if (const auto fill = hatch_fill(entity)) {
        const QSignalBlocker quiet_pattern(pattern_combo), quiet_scale(scale_box);
        int index = pattern_combo->findData(fill->pattern);
        // A pattern outside HATCH_PATTERNS is appended with its file name as its label.
        if (index < 0) {
            pattern_combo->addItem(fill->pattern, fill->pattern);
            index = pattern_combo->count() - 1;
        }
        pattern_combo->setCurrentIndex(index);
        scale_box->setValue(fill->scale);
        // A solid fill has no scale; on_scale_changed ignores SOLID as well.
        scale_box->setEnabled(fill->pattern != QLatin1String("SOLID"));
        form->setRowVisible(pattern_combo, true);
        form->setRowVisible(scale_box, true);
    }
    if (freehand::is_freehand(&entity)) {
        const QSignalBlocker quiet(smoothing_box);
        // Blocked so that showing the level does not record a smoothing command.
        smoothing_box->setValue(freehand::level_of(&entity));
        form->setRowVisible(smoothing_box, true);
    }
    for (const FieldValue& value : geometric_fields(entity)) {
        QLineEdit* edit = field_edits.at(value.field);
        const QString text = value.field == Field::Text ? value.text : format_number(value.number);
        edit->setText(text);
        edit->setCursorPosition(0);
        // Fields the entity marks as not editable are read-only, and on_field_edited ignores them.
        edit->setReadOnly(!value.editable);
        // The text is remembered so that confirming an unchanged field records nothing.
        field_texts_[value.field] = text;
        form->setRowVisible(edit, true);
    }
}

// ---- The lists

void PropertyEditor::refresh_layers()
{
    // The current layer is remembered so it can be reselected after the rebuild; it is empty when
    // the marker is shown.
    const QString shown = has_marker(layer_combo) ? QString() : layer_combo->currentData().toString();
    {
        const QSignalBlocker quiet(layer_combo);
        // The marker goes with the rest; show_entities puts it back if the layers still differ.
        layer_combo->clear();
        for (const QString& name : layer_names(*document_)) layer_combo->addItem(name, name);
        if (const int index = layer_combo->findData(shown, Qt::UserRole, Qt::MatchFixedString); index >= 0)
            layer_combo->setCurrentIndex(index);
    }
    // A rename or a deleted layer changes what the entities show.
    show_entities();
}

void PropertyEditor::refresh_linetypes()
{
    const QString shown = has_marker(linetype_combo) ? QString() : linetype_combo->currentData().toString();
    const QSignalBlocker quiet(linetype_combo);
    linetype_combo->clear();
    linetype_combo->addItem(utf8(BY_LAYER), utf8(BY_LAYER));
    for (const QString& name : linetypes::available(document_->dxf_doc())) linetype_combo->addItem(name, name);
    // max falls back to ByLayer at index 0 when the previous linetype is gone or the marker was
    // shown.
    linetype_combo->setCurrentIndex(std::max(0, linetype_combo->findData(shown, Qt::UserRole, Qt::MatchFixedString)));
}

void PropertyEditor::fill_colors()
{
    const QSignalBlocker quiet(color_combo);
    // Clearing also drops any "Indice" entries and the marker; the caller shows the selection
    // again.
    color_combo->clear();
    for (const auto& [label, aci] : COLOR_CHOICES) color_combo->addItem(swatch(aci), utf8(label), aci);
}

void PropertyEditor::refresh_theme()
{
    fill_colors();
    show_entities();
}

// ---- Following the drawing

void PropertyEditor::on_entity_changed(dxf::Entity* entity)
{
    // Binary search over the sorted addresses, which works even for a pointer to an entity just
    // removed.
    if (!std::binary_search(shown_sorted_.begin(), shown_sorted_.end(), entity)) return;
    // A change of many entities is shown once, when it is complete.
    if (batch_depth_ > 0) stale_ = true;
    else show_entities();
}

void PropertyEditor::on_batch_finished()
{
    // An unmatched finish never drives the depth below zero.
    if (batch_depth_ > 0) --batch_depth_;
    // exchange clears the stale flag and shows the entities only if a change happened during the
    // batch.
    if (batch_depth_ == 0 && std::exchange(stale_, false)) show_entities();
}

// ---- Edits

void PropertyEditor::record(std::unique_ptr<Command> command)
{
    try {
        main_window_->history_manager->add_command(std::move(command));
    } catch (const std::exception& e) {
        main_window_->print_msg(utf8("Modification impossible : ") + QString::fromUtf8(e.what()));
        // The widgets are shown again from the drawing, undoing the value the user picked.
        show_entities();
    }
}

void PropertyEditor::apply_to_all(const std::vector<dxf::Entity*>& living, const std::string& attribute,
                                  const dxf::Value& value, const QString& label,
                                  const std::function<bool(const dxf::Entity&)>& differs)
{
    // Only entities that differ are changed: of three entities with two already on the chosen
    // layer, the command holds one.
    std::vector<dxf::Entity*> changed;
    for (dxf::Entity* e : living)
        if (differs(*e)) changed.push_back(e);
    if (changed.empty()) {
        // Nothing to change; re-showing puts the widgets back to the drawing's values.
        show_entities();
        return;
    }
    record(std::make_unique<ModifyEntitiesAttributeCommand>(document_, changed, attribute, value, label));
}

void PropertyEditor::on_layer_chosen(int index)
{
    const QVariant data = layer_combo->itemData(index);
    // The marker has no data, so choosing it does nothing.
    if (!data.isValid() || shown_.empty()) return;
    const QString name = data.toString();
    apply_to_all(entities(), "layer", name.toStdString(), QStringLiteral("Changement de calque"),
                 [&name](const dxf::Entity& e) { return !same_name(layer_of(e), name); });
}

void PropertyEditor::on_color_chosen(int index)
{
    const QVariant data = color_combo->itemData(index);
    const std::vector<dxf::Entity*> living = entities();
    if (!data.isValid() || living.empty()) return;
    int aci = data.toInt();
    if (aci == OTHER_COLOR) {
        // The dialog opens on the first entity's colour; cancelling re-shows the panel to move the
        // combo off "Autre...".
        const QColor chosen = QColorDialog::getColor(theme::aci_to_qcolor(color_of(*living.front())), this,
                                                     QStringLiteral("Couleur de l'objet"));
        if (!chosen.isValid()) {
            show_entities();
            return;
        }
        // The chosen RGB is turned into a colour index, then applied like a listed colour.
        aci = theme::qcolor_to_aci(chosen.red(), chosen.green(), chosen.blue());
    }
    apply_to_all(living, "color", std::int64_t(aci), QStringLiteral("Couleur"),
                 [aci](const dxf::Entity& e) { return color_of(e) != aci; });
}

void PropertyEditor::on_linetype_chosen(int index)
{
    const QVariant data = linetype_combo->itemData(index);
    if (!data.isValid() || shown_.empty()) return;
    const QString choice = data.toString();
    const bool by_layer = choice == utf8(BY_LAYER);
    // The ByLayer label is stored as "BYLAYER"; an entity matches when its own linetype equals the
    // upper-cased choice, or is absent for ByLayer.
    const std::optional<QString> wanted = by_layer ? std::nullopt : std::optional(choice.toUpper());
    apply_to_all(entities(), "linetype", (by_layer ? QStringLiteral("BYLAYER") : choice).toStdString(),
                 QStringLiteral("Type de ligne"), [&wanted](const dxf::Entity& e) { return own_linetype(e) != wanted; });
}

void PropertyEditor::on_field_edited(Field field)
{
    QLineEdit* edit = field_edits.at(field);
    const auto shown = field_texts_.find(field);
    // Fields not shown for this entity, read-only fields and unchanged text are ignored.
    if (shown == field_texts_.end() || edit->isReadOnly() || edit->text() == shown->second) return;
    dxf::Entity* entity = current_entity();
    // Geometric fields edit only a single shown entity.
    if (!entity) return;
    const TypedValue typed = read_typed_value(field, edit->text());
    if (!typed.refusal.isEmpty()) {
        main_window_->print_msg(typed.refusal);
        // The refusal is printed and re-showing restores the field's previous text.
        show_entities();
        return;
    }
    std::unique_ptr<Command> command = field_command(*document_, *entity, field, typed.number, typed.text);
    // No command for this value means nothing to record; the field is shown again from the
    // drawing.
    if (!command) {
        show_entities();
        return;
    }
    record(std::move(command));
}

void PropertyEditor::on_pattern_chosen(int index)
{
    dxf::Entity* entity = current_entity();
    const auto fill = entity ? hatch_fill(*entity) : std::nullopt;
    const QString pattern = pattern_combo->itemData(index).toString();
    // Nothing happens for a non-hatch or an unchanged pattern; the new pattern keeps the current
    // scale.
    if (!fill || pattern == fill->pattern) return;
    record(std::make_unique<SetHatchPatternCommand>(document_, entity, pattern, fill->scale));
}

void PropertyEditor::on_scale_changed(double scale)
{
    dxf::Entity* entity = current_entity();
    const auto fill = entity ? hatch_fill(*entity) : std::nullopt;
    // Differences below 1e-4 are ignored, so a re-entered 1.00001 against 1.0 records nothing; the
    // nullopt pattern leaves the pattern as it is.
    if (!fill || fill->pattern == QLatin1String("SOLID") || std::fabs(scale - fill->scale) < 1e-4) return;
    record(std::make_unique<SetHatchPatternCommand>(document_, entity, std::nullopt, scale));
}

void PropertyEditor::on_smoothing_changed(int level)
{
    dxf::Entity* entity = current_entity();
    // Nothing is recorded when the level already matches the entity's.
    if (!entity || !freehand::is_freehand(entity) || level == freehand::level_of(entity)) return;
    record(std::make_unique<SetFreehandSmoothingCommand>(document_, entity, level));
}

}  // namespace korvel
