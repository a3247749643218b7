// The properties panel of the "Propriétés" dock. It shows what the selected entities have in
// common (layer, colour, linetype, type), the marker MIXED where they differ, and the geometric
// values of a single entity, its hatch fill or its smoothing; every change goes through the
// history, one undo step for the whole selection. It follows the document: an undo, a redo, a
// tool or another panel changing a shown entity shows the entity again, without a click.
#pragma once

#include "core/entity_fields.h"
#include "core/entity_ref.h"

#include "dxf/attributes.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace dxf { class Entity; }

namespace korvel {

class Command;
class Document;
class MainWindow;

class PropertyEditor : public QWidget {
    Q_OBJECT

public:
    explicit PropertyEditor(MainWindow* main_window);

    // Shows these entities, those alive in the drawing: the canvas's selection.
    void set_properties(const std::vector<dxf::Entity*>& entities);
    // The entities shown, as they are now in the drawing.
    std::vector<dxf::Entity*> entities() const;
    // The entity when exactly one is shown.
    dxf::Entity* current_entity() const;

    // The layer list from the layer table, then the selection shown again (a rename changes it).
    void refresh_layers();
    // "DuCalque" then the drawing's linetypes.
    void refresh_linetypes();
    // The colour swatches in the canvas's theme.
    void refresh_theme();

    QLabel* title = nullptr;
    QComboBox* layer_combo = nullptr;
    QComboBox* color_combo = nullptr;
    QComboBox* linetype_combo = nullptr;
    QLineEdit* type_field = nullptr;
    QComboBox* pattern_combo = nullptr;
    QDoubleSpinBox* scale_box = nullptr;
    QSpinBox* smoothing_box = nullptr;
    std::map<Field, QLineEdit*> field_edits;
    QFormLayout* form = nullptr;

    // True when the row of the widget is shown.
    bool row_shown(QWidget* field) const;

private:
    void show_entities();
    void show_common(const std::vector<dxf::Entity*>& living);
    void show_single(dxf::Entity& entity);
    void hide_single_rows();
    void fill_colors();

    void on_layer_chosen(int index);
    void on_color_chosen(int index);
    void on_linetype_chosen(int index);
    void on_field_edited(Field field);
    void on_pattern_chosen(int index);
    void on_scale_changed(double scale);
    void on_smoothing_changed(int level);
    // Sets the attribute on every entity of `living` that `differs` says does not hold it yet, one
    // undo step labelled `label`; no step when none differs.
    void apply_to_all(const std::vector<dxf::Entity*>& living, const std::string& attribute, const dxf::Value& value,
                      const QString& label, const std::function<bool(const dxf::Entity&)>& differs);
    // Hands the command to the history; a refusal of the drawing is told, nothing changed.
    void record(std::unique_ptr<Command> command);

    void remember(const std::vector<dxf::Entity*>& entities);
    // An entity signal: a shown entity changed or left the drawing.
    void on_entity_changed(dxf::Entity* entity);
    void on_batch_finished();

    MainWindow* main_window_;
    Document* document_;
    std::vector<EntityRef> shown_;
    // The shown entities sorted by address: an entity signal is one binary search.
    std::vector<const dxf::Entity*> shown_sorted_;
    // The texts the geometric fields were given: a field confirmed unchanged changes nothing.
    std::map<Field, QString> field_texts_;
    int batch_depth_ = 0;
    bool stale_ = false;
};

}  // namespace korvel
