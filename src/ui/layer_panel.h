// The layer manager of the "Calques" dock: one row per layer with its colour, lineweight,
// linetype, visibility and lock; adding, renaming and deleting layers; the current layer. Every
// change but the current layer goes through the history as a layer command; the table holds no
// copy of the layers and is rebuilt from the drawing after each change.
#pragma once

#include "core/layer_commands.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace dxf { class Entity; }

namespace korvel {

class Command;
class Document;
class MainWindow;

// The lineweights offered for a layer: label and group 370 value.
inline constexpr std::array<std::pair<const char*, std::int64_t>, 12> LINEWEIGHT_CHOICES = {{
    {"Auto", -3}, {"0.05 mm", 5}, {"0.09 mm", 9}, {"0.13 mm", 13}, {"0.18 mm", 18}, {"0.25 mm", 25},
    {"0.35 mm", 35}, {"0.50 mm", 50}, {"0.70 mm", 70}, {"1.00 mm", 100}, {"1.40 mm", 140}, {"2.00 mm", 200},
}};

// The label of a layer's lineweight in the table: "Auto" for the negative values.
QString lineweight_label(std::int64_t lineweight);

class LayerPanel : public QWidget {
    Q_OBJECT

public:
    enum Column { NAME, COLOR, LINEWEIGHT, LINETYPE, VISIBLE, LOCKED, COLUMN_COUNT };
    // The name a row had when the table was built, kept in its name cell.
    static constexpr int NAME_ROLE = Qt::UserRole;
    // What the row was made from, kept in its name cell: a row whose layer reads the same is kept.
    static constexpr int SIGNATURE_ROLE = Qt::UserRole + 1;

    explicit LayerPanel(MainWindow* main_window);

    // Rebuilds every row from the layer table, then the toolbar's list of layers.
    void refresh_layers();

    QTableWidget* table = nullptr;
    QPushButton* new_button = nullptr;
    QPushButton* current_button = nullptr;
    QPushButton* delete_button = nullptr;

    // The buttons' actions, on the table's current row.
    void add_layer();
    void make_current();
    void delete_layer();

private:
    void on_cell_double_clicked(int row, int column);
    void on_item_changed(QTableWidgetItem* item);
    QString row_signature(const dxf::Entity& record) const;
    // Widens the narrow columns that the row's cells no longer fit in.
    void widen_to(int row);
    // Fills the row with the layer, in cells made anew; returns the layer's name.
    QString fill_row(int row, const dxf::Entity& record);
    // The layer's name in the row's name cell as built; empty when there is none.
    QString row_name(int row) const;
    void rename_layer(const QString& former, const QString& edited);
    // Records `change` of the layer's state as one step labelled `label`; nothing when it changes nothing.
    void change_layer(const QString& name, const std::function<LayerState(const LayerState&)>& change,
                      const QString& label);
    void choose_color(const QString& name);
    void choose_lineweight(const QString& name);
    void choose_linetype(const QString& name);
    // Hands the command to the history; a refusal of the drawing is told, nothing changed.
    void record(std::unique_ptr<Command> command);
    void refresh_toolbar_list();

    MainWindow* main_window_;
    Document* document_;
    // While an edit of the table is handled, a rebuild waits until the handler is done: the
    // item being handled must live until then.
    bool handling_edit_ = false;
    bool rebuild_waiting_ = false;
};

}  // namespace korvel
