/*
 * Holds the application's one drawing and is the single owner that changes it. replace_drawing
 * swaps in a new or read drawing and bumps a serial, so EntityRefs taken from the older drawing
 * stop resolving. set_up then gives the drawing a layer "0", dimension styles, linetypes, symbols
 * and library blocks, and the history is emptied before document_loaded is emitted. The modified
 * flag combines changes made outside the history with the history's position against its saved
 * point, and a self-connection to the entity and layer signals raises it first. Creation methods
 * add to modelspace, then finish applies the attributes and the active layer.
 */
#include "document.h"

#include "dimensions.h"
#include "linetypes.h"
#include "settings.h"
#include "units.h"

#include "dxf/entities.h"
#include "dxf/reader.h"
#include "dxf/structure.h"
#include "dxf/r12.h"
#include "dxf/writer.h"

namespace korvel {

namespace {

// Lifts a 2D point onto the z = 0 plane; the point-taking add_* methods place their geometry
// through it.
dxf::Vec3 vec(QPointF p) { return {p.x(), p.y(), 0.0}; }

// Only the presence of a "layer" entry matters, whatever its value; finish uses this to decide
// whether the active layer still applies.
bool names_layer(const Attributes& attribs)
{
    for (const auto& [name, value] : attribs)
        if (name == "layer") return true;
    return false;
}

// The unit the user chose for new drawings; metres when the stored choice is not one offered.
int new_drawing_units()
{
    const int code = settings::get_int("file/units");
    // A code is accepted only if it equals the first member of some SELECTABLE_UNITS pair, so a
    // stale or hand-edited setting cannot give a new drawing an unlisted unit.
    const bool offered = std::ranges::any_of(SELECTABLE_UNITS, [code](const auto& u) { return u.first == code; });
    return offered ? code : 6;
}

}  // namespace

Document::Document(QObject* parent) : QObject(parent), active_layer("0")
{
    // Builds a fresh drawing the way new_document does, but emits nothing and leaves the history
    // alone, since no outside listener can be connected yet.
    replace_drawing(dxf::new_drawing(dxf::R2018));
    set_up(true);
    // Whenever the history reports a change against its saved point, the flag is recomputed from
    // both sources; the bool is ignored because refresh_modified asks the history itself.
    history_.on_saved_point_change = [this](bool) { refresh_modified(); };
    // Connected before any other listener, so the flag is raised before the view reacts.
    connect(this, &Document::entity_added, this, &Document::on_entity_signal);
    connect(this, &Document::entity_removed, this, &Document::on_entity_signal);
    connect(this, &Document::entity_modified, this, &Document::on_entity_signal);
    connect(this, &Document::entity_restyled, this, &Document::on_entity_signal);
    // layers_changed counts too, so a layer edit marks the drawing modified just like an entity
    // edit.
    connect(this, &Document::layers_changed, this, &Document::on_entity_signal);
}

Document::~Document() = default;

EntityRef Document::entity_ref(dxf::Entity* entity) const
{
    // Rejects entities of a replaced drawing or of another document, which would otherwise be
    // stamped with the current serial and resolve later.
    if (!entity || &entity->drawing() != dxf_doc_.get()) return {};
    return {drawing_serial_, entity->handle(), entity};
}

dxf::Entity* Document::resolve(const EntityRef& ref) const noexcept
{
    // Only the serial is compared, so a reference taken before replace_drawing gives nullptr
    // afterwards, even if its pointer is still valid memory.
    return ref.drawing == drawing_serial_ ? ref.entity : nullptr;
}

void Document::set_modified(bool value)
{
    unrecorded_change_ = value;
    // False also moves the history's saved point to where it stands now, so a later undo back past
    // it registers as a modification.
    if (!value) history_.set_saved_point();
    refresh_modified();
}

// A command of the history raises the flag at once; whether it stays raised is settled when the
// history tells where it stands against the saved point.
void Document::on_entity_signal()
{
    // Signals raised while the history runs a command are left to the saved-point callback; any
    // other signal comes from an edit with no undo step, which keeps the drawing modified until
    // set_modified(false).
    if (!history_.running()) unrecorded_change_ = true;
    // The flag goes up at once either way; for a history command, the callback may lower it again,
    // as with an undo that lands back on the saved point.
    store_modified(true);
}

void Document::refresh_modified() { store_modified(unrecorded_change_ || !history_.at_saved_point()); }

void Document::store_modified(bool value)
{
    // Emits only on a real change, so a run of entity signals produces a single modified_changed.
    if (modified_ == value) return;
    modified_ = value;
    emit modified_changed(value);
}

int Document::units() const
{
    // The first tag is read whether it is an integer or a string; a string counts only when its
    // trimmed text parses as an int, so " 4 " gives 4 while "4mm" falls through.
    if (const auto* var = dxf_doc_->header().get("$INSUNITS")) {
        if (!var->tags.empty() && var->tags.front().kind() == dxf::Kind::Integer)
            return static_cast<int>(var->tags.front().integer);
        if (!var->tags.empty() && var->tags.front().kind() == dxf::Kind::String) {
            bool ok = false;
            const int v = QString::fromUtf8(var->tags.front().text()).trimmed().toInt(&ok);
            if (ok) return v;
        }
    }
    // A missing variable, an empty tag list or unparseable text all fall back to the same 6 that
    // new_drawing_units uses.
    return 6;
}

void Document::set_units(int code)
{
    // Written as an integer tag, so units() later takes its integer branch; a units change has no
    // undo step, which is why it goes through set_modified rather than the history.
    dxf_doc_->header().set_int("$INSUNITS", 70, code);
    set_modified(true);
    emit units_changed();
}

double Document::unit_factor() const { return korvel::unit_factor(units()); }
QString Document::unit_label() const { return korvel::unit_label(units()); }

QString Document::format_length(std::optional<double> value, int decimals) const
{
    return korvel::format_length(value, units(), decimals);
}

void Document::replace_drawing(std::unique_ptr<dxf::Drawing> drawing)
{
    // The previous drawing is destroyed here unless the caller moved it out first, as new_document
    // and load_dxf do.
    dxf_doc_ = std::move(drawing);
    modelspace_ = &dxf_doc_->modelspace();
    // Bumping the serial invalidates every EntityRef taken from the previous drawing; the
    // constructor's call moves it from 0 to 1.
    ++drawing_serial_;
}

void Document::set_up(bool new_drawing)
{
    dxf::Drawing& d = *dxf_doc_;
    // Only a brand new drawing gets the user's preferred units; an opened file keeps its own
    // $INSUNITS.
    if (new_drawing) d.header().set_int("$INSUNITS", 70, new_drawing_units());
    // When the layer table lacks "0", it is created with fixed values; the subclass marker is
    // passed only if the new record has an AcDbLayerTableRecord section, otherwise the values go
    // without one.
    if (dxf::Table* layers = d.layers(); layers && !layers->has("0")) {
        if (dxf::Entity* layer = layers->add("0")) {
            const std::string_view sc =
                layer->subclass_range("AcDbLayerTableRecord") ? "AcDbLayerTableRecord" : std::string_view{};
            layer->set_int(62, 7, sc);
            layer->set_int(370, -3, sc);
        }
    }
    const dxf::Table* layers = d.layers();
    // An active layer carried over from the previous drawing is kept only if the new drawing has a
    // layer of that name; otherwise it falls back to "0", which the step above creates whenever a
    // layer table exists.
    if (!layers || !layers->has(active_layer.toStdString())) active_layer = "0";
    ensure_dimension_styles(d);
    linetypes::ensure_linetypes(d);
    add_builtin_symbols(d);
    // The library blocks come last, after the styles, linetypes and symbols; block_library_ is
    // declared before dxf_doc_, so it already exists when the constructor reaches this line.
    block_library_.load_into(d);
}

void Document::new_document()
{
    auto former = std::move(dxf_doc_);   // kept until the listeners have let go of its entities
    replace_drawing(dxf::new_drawing(dxf::R2018));
    // A new drawing always starts on "0", unlike load_dxf, which keeps the active layer when the
    // file has it.
    active_layer = "0";
    upgraded_from_.reset();
    set_up(true);
    // The order matters: the history is cleared before document_loaded, so listeners see it empty,
    // and set_modified(false) comes last, so the saved point is placed on the cleared history.
    history_.clear();
    emit document_loaded();
    set_modified(false);
}

void Document::load_dxf(const QString& filepath, const dxf::Progress& progress)
{
    // The file is read before anything is replaced, so a throw from read_file leaves the current
    // drawing, history and flag untouched.
    auto drawing = dxf::read_file(filepath.toStdString(), progress);
    // The former drawing lives until the function returns, after document_loaded has let listeners
    // drop their pointers into it.
    auto former = std::move(dxf_doc_);
    replace_drawing(std::move(drawing));
    upgraded_from_.reset();
    const std::string version = dxf_doc_->version();
    // Versions are compared as strings. An older file is recorded in upgraded_from_, raised to
    // MIN_EDIT_VERSION and given that version's structure before set_up runs on it.
    if (version < MIN_EDIT_VERSION) {
        upgraded_from_ = version;
        dxf_doc_->set_version(MIN_EDIT_VERSION);
        dxf::ensure_structure(*dxf_doc_);
    }
    // False keeps the file's own units.
    set_up(false);
    history_.clear();
    emit document_loaded();
    set_modified(false);
}

void Document::save_dxf(const QString& filepath, const std::optional<QString>& version,
                        const dxf::Progress& progress)
{
    const dxf::Drawing& drawing = *dxf_doc_;
    // With no version the target is empty and is handed to dxf::save as is; a named version goes
    // through version_code, and only the R12 code takes the separate R12 writer.
    const std::string target = version ? std::string(version_code(version->toStdString())) : std::string();
    const std::string path = filepath.toStdString();
    if (target == R12_CODE) {
        dxf::R12Options options;
        options.progress = progress;
        dxf::save_r12(drawing, path, options);
    } else {
        dxf::save(drawing, path, {target, progress});
    }
    // Reached only if the writer did not throw, so a failed save leaves the drawing counted as
    // modified.
    set_modified(false);
}

dxf::Entity* Document::finish(dxf::Entity* e, const Attributes& attribs)
{
    // Each attribute is written in turn, so of two entries with the same name the later is written
    // last; active_layer is applied only when no entry names a layer.
    for (const auto& [name, value] : attribs) dxf::set_attribute(*e, name, value);
    if (!names_layer(attribs)) e->set_layer(active_layer.toStdString());
    return e;
}

dxf::Entity* Document::add_line(QPointF start, QPointF end, const Attributes& attribs)
{
    return finish(dxf::add_line(*modelspace_, vec(start), vec(end)), attribs);
}

dxf::Entity* Document::add_circle(QPointF center, double radius, const Attributes& attribs)
{
    return finish(dxf::add_circle(*modelspace_, vec(center), radius), attribs);
}

dxf::Entity* Document::add_arc(QPointF center, double radius, double start_angle, double end_angle,
                               const Attributes& attribs)
{
    return finish(dxf::add_arc(*modelspace_, vec(center), radius, start_angle, end_angle), attribs);
}

dxf::Entity* Document::add_lwpolyline(const std::vector<std::vector<double>>& vertices, bool closed,
                                      VertexForm form, const Attributes& attribs)
{
    std::vector<dxf::LwVertex> vs;
    vs.reserve(vertices.size());
    for (const auto& v : vertices) {
        // Missing numbers read as 0, so {3} under XYB becomes x 3, y 0, bulge 0; numbers beyond
        // the form's count are ignored.
        auto at = [&v](std::size_t i) { return i < v.size() ? v[i] : 0.0; };
        dxf::LwVertex lv{at(0), at(1), 0, 0, 0};
        if (form == VertexForm::XYB) lv.bulge = at(2);
        if (form == VertexForm::XYSEB) {
            lv.start_width = at(2);
            lv.end_width = at(3);
            lv.bulge = at(4);
        }
        vs.push_back(lv);
    }
    return finish(dxf::add_lwpolyline(*modelspace_, vs, closed), attribs);
}

dxf::Entity* Document::add_text(const QString& text, QPointF insert, double height, const Attributes& attribs)
{
    dxf::Entity* e = dxf::add_text(*modelspace_, text.toStdString(), vec(insert), height);
    e->set_point(10, vec(insert), "AcDbText");
    return finish(e, attribs);
}

dxf::Entity* Document::add_mtext(const QString& text, QPointF insert, double height, int attachment,
                                 const Attributes& attribs)
{
    return finish(dxf::add_mtext(*modelspace_, dxf::mtext_from_plain(text.toStdString()), vec(insert), height, attachment),
                  attribs);
}

dxf::Entity* Document::add_ellipse(QPointF center, QPointF major_axis, double ratio, double start_param,
                                   double end_param, const Attributes& attribs)
{
    return finish(dxf::add_ellipse(*modelspace_, vec(center), vec(major_axis), ratio, start_param, end_param),
                  attribs);
}

dxf::Entity* Document::add_spline(const std::vector<QPointF>& fit_points, const Attributes& attribs)
{
    std::vector<dxf::Vec3> pts;
    pts.reserve(fit_points.size());
    for (QPointF p : fit_points) pts.push_back(vec(p));
    return finish(dxf::add_spline(*modelspace_, pts), attribs);
}

dxf::Entity* Document::add_point(QPointF location, const Attributes& attribs)
{
    return finish(dxf::add_point(*modelspace_, vec(location)), attribs);
}

dxf::Entity* Document::add_blockref(const QString& block_name, QPointF insert, const Attributes& attribs)
{
    return finish(dxf::add_blockref(*modelspace_, block_name.toStdString(), vec(insert)), attribs);
}

dxf::Entity* Document::add_linear_dim(QPointF base_point, QPointF p1, QPointF p2, std::optional<double> text_height,
                                      std::optional<double> angle, const Attributes& attribs)
{
    return finish(create_linear_dimension(*modelspace_, base_point, p1, p2, text_height, angle, units()), attribs);
}

dxf::Entity* Document::add_angular_dim(QPointF center, QPointF p1, QPointF p2, QPointF location,
                                       std::optional<double> text_height, const Attributes& attribs)
{
    dxf::Entity* e = create_angular_dimension(*modelspace_, center, p1, p2, location, text_height);
    // A null from create_angular_dimension is returned as is, without reaching finish, which would
    // dereference it.
    return e ? finish(e, attribs) : nullptr;
}

}  // namespace korvel
