/*
 * A widget that lists the document's layer records in a table with columns for name, colour,
 * lineweight, linetype, visibility and lock, and mirrors the layer names into the main window's
 * toolbar list. Every change the user makes, whether by editing a cell, from a chooser opened by
 * double-click, or with the buttons, becomes a command recorded in the main window's history,
 * except making a layer current, which sets the document directly. refresh_layers rebuilds rows
 * from the document and compares each record's signature, stored in the row, so that only rows
 * whose layer changed are filled again. While an edit coming from the table itself is being
 * handled, handling_edit_ defers any refresh until the edit is finished.
 */
#include "layer_panel.h"

#include "main_window.h"

#include "core/document.h"
#include "core/linetypes.h"
#include "view/theme.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <exception>

namespace korvel {

namespace {

QString utf8(const char* text) { return QString::fromUtf8(text); }

QString text_of(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Every layer-name match here ignores case: "Murs" and "MURS" count as the same layer.
bool same_name(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

// Lineweights are stored in hundredths of a millimetre: 25 gives "0.25 mm", and any negative value
// gives "Auto".
QString lineweight_label(std::int64_t lineweight)
{
    if (lineweight < 0) return QStringLiteral("Auto");
    return QString::number(double(lineweight) / 100.0, 'f', 2) + QStringLiteral(" mm");
}

LayerPanel::LayerPanel(MainWindow* main_window)
    : QWidget(main_window), main_window_(main_window), document_(main_window->document)
{
    table = new QTableWidget(0, COLUMN_COUNT, this);
    table->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Couleur"), utf8("Épais"),
                                      QStringLiteral("Type"), QStringLiteral("Vis"), QStringLiteral("Verr")});
    // The name column takes the spare width, while the five narrow columns can be resized by the
    // user.
    table->horizontalHeader()->setSectionResizeMode(NAME, QHeaderView::Stretch);
    for (int c = COLOR; c < COLUMN_COUNT; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Interactive);
    table->verticalHeader()->hide();
    // Room for names beside the five narrow columns.
    setMinimumWidth(360);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A single row is selected at a time; the current row is what make_current and delete_layer
    // act on.
    table->setSelectionMode(QAbstractItemView::SingleSelection);

    new_button = new QPushButton(QStringLiteral("Nouveau"), this);
    current_button = new QPushButton(QStringLiteral("Rendre courant"), this);
    current_button->setToolTip(utf8("Les nouveaux objets seront créés sur ce calque"));
    delete_button = new QPushButton(QStringLiteral("Supprimer"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new_button);
    buttons->addWidget(current_button);
    buttons->addWidget(delete_button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(table);
    layout->addLayout(buttons);

    connect(table, &QTableWidget::cellDoubleClicked, this, &LayerPanel::on_cell_double_clicked);
    connect(table, &QTableWidget::itemChanged, this, &LayerPanel::on_item_changed);
    connect(new_button, &QPushButton::clicked, this, &LayerPanel::add_layer);
    connect(current_button, &QPushButton::clicked, this, &LayerPanel::make_current);
    connect(delete_button, &QPushButton::clicked, this, &LayerPanel::delete_layer);
    // Filled at once, so the table and the toolbar list show the layers before any change.
    refresh_layers();
}

void LayerPanel::refresh_layers()
{
    // A refresh asked for while on_item_changed is handling an edit is only noted here;
    // on_item_changed runs it once the edit is done, so the table is not rebuilt in the middle of
    // its own itemChanged handling.
    if (handling_edit_) {
        rebuild_waiting_ = true;
        return;
    }
    const int former_row = table->currentRow();
    // The layer's name is kept as well as the row, so that the selection can follow the layer when
    // rows shift.
    const QString former_name = row_name(former_row);
    const int top_row = table->rowAt(0);
    {
        // Blocks itemChanged while rows are filled; otherwise setting check states would reach
        // on_item_changed and record commands.
        const QSignalBlocker quiet(table);
        const dxf::Table* layers = document_->dxf_doc().layers();
        const int count = layers ? int(layers->records().size()) : 0;
        // With as many layers as rows, only the rows whose layer changed are made again (a
        // change to one layer of a long list); otherwise the whole table is.
        const bool anew = count != table->rowCount();
        if (anew) {
            // Emptying the table first drops every item, so each row's name item is null below and
            // every row is filled again.
            table->setRowCount(0);
            table->setRowCount(count);
        }
        int keep = -1, row = 0;
        if (layers)
            for (const dxf::Entity* record : layers->records()) {
                const QString seen = row_signature(*record);
                QTableWidgetItem* name_item = table->item(row, NAME);
                // A row is filled again when it has no item yet or when its stored signature
                // differs, e.g. after hiding a layer flips the sign of its colour.
                if (!name_item || name_item->data(SIGNATURE_ROLE).toString() != seen) {
                    fill_row(row, *record);
                    table->item(row, NAME)->setData(SIGNATURE_ROLE, seen);
                    // When only some rows are filled again, columns grow to fit them but never
                    // shrink.
                    if (!anew) widen_to(row);
                }
                // This match is exact and case-sensitive; after a rename, the fallback below keeps
                // the same row index.
                if (!former_name.isEmpty() && row_name(row) == former_name) keep = row;
                ++row;
            }
        // Sized to their contents once for the whole table: kept sized to it, a column would
        // measure every row at each change of a cell.
        if (anew)
            for (int c = COLOR; c < COLUMN_COUNT; ++c) table->resizeColumnToContents(c);
        // When the former layer is gone, the selection stays at the same row index if that row
        // still exists. A former row of -1 leaves no current cell.
        if (keep < 0 && former_row < table->rowCount()) keep = former_row;
        // The user's place in a long list stays where it was.
        if (top_row >= 0 && top_row < table->rowCount())
            table->scrollToItem(table->item(top_row, NAME), QAbstractItemView::PositionAtTop);
        if (keep >= 0) table->setCurrentCell(keep, NAME);
    }
    // The toolbar list is rebuilt after every completed refresh, from the rows as they now stand.
    refresh_toolbar_list();
}

void LayerPanel::widen_to(int row)
{
    for (int c = COLOR; c < COLUMN_COUNT; ++c) {
        // Only ever widens a column, so a shorter value never narrows it again.
        const int wanted = table->sizeHintForIndex(table->model()->index(row, c)).width();
        if (wanted > table->columnWidth(c)) table->setColumnWidth(c, wanted);
    }
}

QString LayerPanel::row_signature(const dxf::Entity& record) const
{
    // These are the DXF group codes of a layer record: 2 the name, 62 the colour, 70 the flags,
    // 370 the lineweight and 6 the linetype.
    const QString name = text_of(record.get_str(2).value_or(""));
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(name)
        .arg(record.get_int(62).value_or(LAYER_DEFAULTS.color))
        .arg(record.get_int(70).value_or(LAYER_DEFAULTS.flags))
        .arg(record.get_int(370).value_or(LAYER_DEFAULTS.lineweight))
        .arg(text_of(record.get_str(6).value_or("")))
        .arg(same_name(name, document_->active_layer))
        .arg(theme::current_name());
}

QString LayerPanel::fill_row(int row, const dxf::Entity& record)
{
    auto item = [&](int column, Qt::ItemFlags flags) {
        auto* it = new QTableWidgetItem;
        it->setFlags(flags);
        table->setItem(row, column, it);
        return it;
    };
    const Qt::ItemFlags plain = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const QString name = text_of(record.get_str(2).value_or(""));
    const std::int64_t color = record.get_int(62).value_or(LAYER_DEFAULTS.color);
    const std::int64_t flags = record.get_int(70).value_or(LAYER_DEFAULTS.flags);
    const std::int64_t lineweight = record.get_int(370).value_or(LAYER_DEFAULTS.lineweight);
    const std::string_view linetype = record.get_str(6).value_or("");

    // Layer "0" cannot be renamed from the table: its name cell is the only one left without the
    // editable flag.
    QTableWidgetItem* name_item = item(NAME, name == QStringLiteral("0") ? plain : plain | Qt::ItemIsEditable);
    name_item->setText(name);
    // The layer's name as read. row_name returns this even after the user has typed a new name
    // into the cell, which is how on_item_changed gets the former name.
    name_item->setData(NAME_ROLE, name);
    if (same_name(name, document_->active_layer)) {
        QFont bold = name_item->font();
        bold.setBold(true);
        name_item->setFont(bold);
        name_item->setToolTip(QStringLiteral("Calque courant"));
    }
    QTableWidgetItem* swatch = item(COLOR, plain);
    swatch->setBackground(theme::aci_to_qcolor(int(color)));
    // Also as the cell's icon, which the selection's highlight does not cover.
    swatch->setData(Qt::DecorationRole, theme::aci_to_qcolor(int(color)));
    // A negative colour marks a hidden layer (see the visibility check below), so the number shown
    // drops the sign: -5 shows as "Couleur 5".
    swatch->setToolTip(QStringLiteral("Couleur %1").arg(std::llabs(color)));
    for (const auto& [column, text] :
         {std::pair{LINEWEIGHT, lineweight_label(lineweight)},
          std::pair{LINETYPE, linetype.empty() ? LAYER_DEFAULTS.linetype : text_of(linetype)}}) {
        QTableWidgetItem* it = item(column, plain);
        it->setText(text);
        it->setTextAlignment(Qt::AlignCenter);
    }
    for (const auto& [column, checked] :
         {std::pair{VISIBLE, color >= 0}, std::pair{LOCKED, (flags & LayerState::LOCKED) != 0}})
        item(column, plain | Qt::ItemIsUserCheckable)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return name;
}

void LayerPanel::refresh_toolbar_list()
{
    QComboBox* combo = main_window_->active_layer_combo;
    if (!combo) return;
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (int row = 0; row < table->rowCount(); ++row) combo->addItem(row_name(row));
    // MatchFixedString compares without case. If the active layer is not in the list, the index is
    // -1 and nothing is shown as selected.
    combo->setCurrentIndex(combo->findText(document_->active_layer, Qt::MatchFixedString));
}

QString LayerPanel::row_name(int row) const
{
    // A row of -1, meaning no current row, gives an empty name, which every caller treats as
    // nothing to do.
    const QTableWidgetItem* item = row >= 0 ? table->item(row, NAME) : nullptr;
    return item ? item->data(NAME_ROLE).toString() : QString();
}

void LayerPanel::record(std::unique_ptr<Command> command)
{
    try {
        main_window_->history_manager->add_command(std::move(command));
    } catch (const std::exception& e) {
        QMessageBox::warning(this, QStringLiteral("Calques"), QString::fromUtf8(e.what()));
        refresh_layers();
    }
}

void LayerPanel::change_layer(const QString& name, const std::function<LayerState(const LayerState&)>& change,
                              const QString& label)
{
    const std::optional<LayerState> before = capture_layer(*document_, name);
    // A layer that no longer exists is ignored.
    if (!before) return;
    LayerState after = change(*before);
    // An unchanged state records nothing, so no empty step is added to the undo history.
    if (after == *before) return;
    record(std::make_unique<LayerAttributesCommand>(document_, name, *before, std::move(after), label));
}

void LayerPanel::on_cell_double_clicked(int row, int column)
{
    const QString name = row_name(row);
    // Only the colour, lineweight and linetype columns open a chooser; name, visibility and lock
    // are edited in the cell itself.
    if (name.isEmpty() || !capture_layer(*document_, name)) return;
    if (column == COLOR) choose_color(name);
    else if (column == LINEWEIGHT) choose_lineweight(name);
    else if (column == LINETYPE) choose_linetype(name);
}

void LayerPanel::choose_color(const QString& name)
{
    // on_cell_double_clicked checks that the layer exists before calling this, so the dereference
    // has a value.
    const LayerState state = *capture_layer(*document_, name);
    const QColor chosen = QColorDialog::getColor(theme::aci_to_qcolor(int(state.color)), this,
                                                 QStringLiteral("Couleur du calque ") + name);
    // A cancelled colour dialog returns an invalid colour, and nothing changes.
    if (!chosen.isValid()) return;
    // The chosen RGB is turned into a colour index, the form the layer stores.
    const int aci = theme::qcolor_to_aci(chosen.red(), chosen.green(), chosen.blue());
    change_layer(name, [aci](const LayerState& s) { return s.with_color(aci); }, QStringLiteral("Couleur de calque"));
}

void LayerPanel::choose_lineweight(const QString& name)
{
    const LayerState state = *capture_layer(*document_, name);
    QStringList labels;
    int current = 0;
    for (const auto& [label, value] : LINEWEIGHT_CHOICES) {
        // The entry equal to the layer's weight is preselected; when no entry matches, the first
        // one is.
        if (value == state.lineweight) current = int(labels.size());
        labels << QString::fromUtf8(label);
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, utf8("Épaisseur du calque"), utf8("Choisissez l'épaisseur :"),
                                                 labels, current, false, &ok);
    if (!ok) return;
    // An index of -1 is clamped to 0, so the first choice is used rather than indexing before the
    // array.
    const auto value = LINEWEIGHT_CHOICES[std::size_t(std::max<qsizetype>(labels.indexOf(chosen), 0))].second;
    change_layer(name, [value](LayerState s) { s.lineweight = value; return s; }, QStringLiteral("Épaisseur de calque"));
}

void LayerPanel::choose_linetype(const QString& name)
{
    const LayerState state = *capture_layer(*document_, name);
    const QStringList names = linetypes::available(document_->dxf_doc());
    // With no linetype available, no dialog opens.
    if (names.isEmpty()) return;
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Type de ligne du calque"),
                                                 QStringLiteral("Choisissez le type :"), names,
                                                 std::max<qsizetype>(names.indexOf(state.linetype.toUpper()), 0),
                                                 false, &ok);
    if (!ok) return;
    // The same linetype spelt otherwise is no change.
    if (same_name(chosen, state.linetype)) return;
    // `chosen` is captured by reference, which works because change_layer calls the lambda before
    // returning.
    change_layer(name, [&chosen](LayerState s) { s.linetype = chosen; return s; }, QStringLiteral("Type de ligne"));
}

void LayerPanel::on_item_changed(QTableWidgetItem* item)
{
    const int row = item->row(), column = item->column();
    const QString name = row_name(row);
    if (name.isEmpty()) return;
    // Both the check state and the text are read, since the same handler serves the name,
    // visibility and lock columns.
    const bool checked = item->checkState() == Qt::Checked;
    const QString edited = item->text();
    // The row shows the user's edit, not the layer: it is made again at the next refresh.
    {
        const QSignalBlocker quiet(table);
        // Clearing the signature makes the next refresh fill the row from the document, replacing
        // whatever text or check the user left in it, even if the change is refused.
        table->item(row, NAME)->setData(SIGNATURE_ROLE, QString());
    }
    {
        // The flag goes back to its former value when the block ends, even if a command throws.
        const QScopedValueRollback handling(handling_edit_, true);
        if (column == NAME) rename_layer(name, edited);
        else if (column == VISIBLE)
            change_layer(name, [checked](const LayerState& s) { return s.with_visible(checked); },
                         QStringLiteral("Visibilite de calque"));
        else if (column == LOCKED)
            change_layer(name, [checked](const LayerState& s) { return s.with_locked(checked); },
                         QStringLiteral("Verrouillage de calque"));
    }
    // std::exchange clears the flag and runs the single refresh that was deferred during the edit.
    if (std::exchange(rebuild_waiting_, false)) refresh_layers();
}

void LayerPanel::rename_layer(const QString& former, const QString& edited)
{
    const QString name = edited.trimmed();
    // Retyping the same name, after trimming, records nothing.
    if (name == former) return;
    if (const QString problem = layer_name_problem(name); !problem.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Nom invalide"), problem);
        // handling_edit_ is set during a rename, so this refresh is deferred and restores the cell
        // at the end of on_item_changed.
        refresh_layers();
        return;
    }
    // A change of case only is a rename of the layer to itself.
    if (!same_name(name, former) && capture_layer(*document_, name)) {
        QMessageBox::warning(this, QStringLiteral("Calque existant"), utf8("Le calque « %1 » existe déjà.").arg(name));
        refresh_layers();
        return;
    }
    record(std::make_unique<RenameLayerCommand>(document_, former, name));
}

void LayerPanel::add_layer()
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QStringLiteral("Nouveau calque"), QStringLiteral("Nom du calque :"),
                              QLineEdit::Normal, QString(), &ok)
            .trimmed();
    // A cancel or a name made only of spaces adds nothing, with no warning.
    if (!ok || name.isEmpty()) return;
    if (const QString problem = layer_name_problem(name); !problem.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Nom invalide"), problem);
        return;
    }
    if (capture_layer(*document_, name)) {
        QMessageBox::warning(this, QStringLiteral("Calque existant"), utf8("Le calque « %1 » existe déjà.").arg(name));
        return;
    }
    record(std::make_unique<AddLayerCommand>(document_, name));
}

void LayerPanel::make_current()
{
    const QString name = row_name(table->currentRow());
    if (name.isEmpty()) return;
    // Set directly, not through a command, so this change is not in the undo history; the refresh
    // that follows moves the bold to the new row.
    document_->active_layer = name;
    refresh_layers();
    main_window_->print_msg(QStringLiteral("Calque courant : ") + name);
}

void LayerPanel::delete_layer()
{
    const QString name = row_name(table->currentRow());
    if (name.isEmpty()) return;
    // The check is exact: "0" is the layer that can never be deleted.
    if (name == QStringLiteral("0")) {
        QMessageBox::warning(this, QStringLiteral("Calque 0"), utf8("Le calque « 0 » ne peut pas être supprimé."));
        return;
    }
    if (same_name(name, document_->active_layer)) {
        QMessageBox::warning(this, QStringLiteral("Calque courant"),
                             utf8("Le calque « %1 » est le calque courant.\nRendez un autre calque courant avant "
                                  "de le supprimer.")
                                 .arg(name));
        return;
    }
    // A layer holding any object is refused, with its count in the message, so no object is left
    // on a deleted layer.
    if (const std::size_t used = entities_on_layer(*document_, name); used > 0) {
        QMessageBox::warning(this, utf8("Calque utilisé"),
                             utf8("Le calque « %1 » contient %2 objet(s).\nDéplacez-les sur un autre calque avant de "
                                  "le supprimer.")
                                 .arg(name)
                                 .arg(used));
        return;
    }
    record(std::make_unique<DeleteLayerCommand>(document_, name));
}

}  // namespace korvel
