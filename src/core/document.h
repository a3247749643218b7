// The one drawing of the application: a DXF drawing plus its undo history, the current layer,
// the modified flag, units, the set-up every new or opened drawing gets, saving in a chosen
// version, entity creation on the current layer, and the signals the view and panels follow.
#pragma once

#include "block_library.h"
#include "entity_ref.h"
#include "history.h"

#include "dxf/attributes.h"
#include "dxf/drawing.h"
#include "dxf/progress.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel {

// Further DXF attributes given to a creation operation, by DXF name ("layer", "color" ...).
using Attributes = std::vector<std::pair<std::string, dxf::Value>>;

// How the numbers of one polyline vertex are read: (x, y), (x, y, bulge) or
// (x, y, start width, end width, bulge).
enum class VertexForm { XY, XYB, XYSEB };

class Document : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool modified READ modified NOTIFY modified_changed)

public:
    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    dxf::Drawing& dxf_doc() const noexcept { return *dxf_doc_; }
    dxf::Layout& modelspace() const noexcept { return *modelspace_; }

    QString active_layer;
    const std::optional<std::string>& upgraded_from() const noexcept { return upgraded_from_; }

    // The history of this drawing (depth HISTORY_DEPTH); a new drawing or an opened file empties it.
    HistoryManager& history() noexcept { return history_; }
    const HistoryManager& history() const noexcept { return history_; }

    // The personal library every new or opened drawing receives the user's blocks from.
    BlockLibrary& block_library() noexcept { return block_library_; }

    // An entity of the current drawing as a command keeps it; nullptr or an entity of another
    // drawing gives a reference that reaches nothing.
    EntityRef entity_ref(dxf::Entity* entity) const;
    // The entity behind `ref`, alive or destroyed (the drawing keeps its memory); nullptr once a
    // new drawing or an opened file has replaced the drawing it was taken from.
    dxf::Entity* resolve(const EntityRef& ref) const noexcept;

    // True while the drawing differs from what was last loaded, made new or saved: the history is
    // away from its saved point, or a change without an undo step was made since.
    bool modified() const noexcept { return modified_; }
    // True: a change without an undo step (such as the units), which keeps the drawing modified
    // until it is saved. False: the drawing as it is now counts as saved.
    void set_modified(bool value = true);

    int units() const;
    void set_units(int code);
    double unit_factor() const;
    QString unit_label() const;
    double to_metres(double value) const { return value * unit_factor(); }
    QString format_length(std::optional<double> value, int decimals = 2) const;

    void new_document();
    // Throws dxf::Error when the file cannot be read; the former drawing then stays.
    // `progress` follows the reading of the file, before the drawing is replaced.
    void load_dxf(const QString& filepath, const dxf::Progress& progress = {});
    // `version`: a name of VERSION_CODES, a raw version code, or none for the drawing's own.
    // Throws dxf::Error on failure. The drawing is read only: a save in another version leaves
    // it as it was, its own version included.
    void save_dxf(const QString& filepath, const std::optional<QString>& version = std::nullopt,
                  const dxf::Progress& progress = {});

    dxf::Entity* add_line(QPointF start, QPointF end, const Attributes& attribs = {});
    dxf::Entity* add_circle(QPointF center, double radius, const Attributes& attribs = {});
    dxf::Entity* add_arc(QPointF center, double radius, double start_angle, double end_angle,
                         const Attributes& attribs = {});
    dxf::Entity* add_lwpolyline(const std::vector<std::vector<double>>& vertices, bool closed = false,
                                VertexForm form = VertexForm::XY, const Attributes& attribs = {});
    dxf::Entity* add_text(const QString& text, QPointF insert, double height = 2.5, const Attributes& attribs = {});
    // An MTEXT showing `text` as typed, its line breaks as paragraphs; `attachment` as DXF numbers
    // them (7 bottom left).
    dxf::Entity* add_mtext(const QString& text, QPointF insert, double height, int attachment = 7,
                           const Attributes& attribs = {});
    dxf::Entity* add_ellipse(QPointF center, QPointF major_axis, double ratio, double start_param = 0.0,
                             double end_param = 6.283185307179586, const Attributes& attribs = {});
    dxf::Entity* add_spline(const std::vector<QPointF>& fit_points, const Attributes& attribs = {});
    dxf::Entity* add_point(QPointF location, const Attributes& attribs = {});
    dxf::Entity* add_blockref(const QString& block_name, QPointF insert, const Attributes& attribs = {});
    // Dimensions as core/dimensions makes them, in this drawing's unit; the angular one is none
    // when its sides make no angle.
    dxf::Entity* add_linear_dim(QPointF base_point, QPointF p1, QPointF p2, std::optional<double> text_height = {},
                                std::optional<double> angle = {}, const Attributes& attribs = {});
    dxf::Entity* add_angular_dim(QPointF center, QPointF p1, QPointF p2, QPointF location,
                                 std::optional<double> text_height = {}, const Attributes& attribs = {});

signals:
    void entity_added(dxf::Entity* entity);
    void entity_removed(dxf::Entity* entity);
    void entity_modified(dxf::Entity* entity);
    // The entity's look changed (layer, colour, linetype, lineweight), not its shape: a view
    // restyles what it shows of it instead of building it again.
    void entity_restyled(dxf::Entity* entity);
    // Around the signals of one change of many entities (a command over a selection), so that a
    // view can handle them together; they may nest.
    void batch_started();
    void batch_finished();
    void document_loaded();
    void modified_changed(bool modified);
    void units_changed();
    void layers_changed();

private:
    void replace_drawing(std::unique_ptr<dxf::Drawing> drawing);
    void set_up(bool new_drawing);
    dxf::Entity* finish(dxf::Entity* e, const Attributes& attribs);
    void on_entity_signal();
    void refresh_modified();
    void store_modified(bool value);

    // Before the drawing: the set-up reads it.
    BlockLibrary block_library_;
    std::unique_ptr<dxf::Drawing> dxf_doc_;
    dxf::Layout* modelspace_ = nullptr;
    // Counts the drawings this document has held; references carry it.
    std::uint64_t drawing_serial_ = 0;
    // Declared after the drawing: its commands go first.
    HistoryManager history_{HISTORY_DEPTH};
    bool modified_ = false;
    // A change made outside the history since the saved point.
    bool unrecorded_change_ = false;
    std::optional<std::string> upgraded_from_;
};

}  // namespace korvel
