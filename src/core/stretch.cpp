/*
 * Works out what a stretch window catches and moves it. caught gives one entity's verdict: it
 * moves whole, by its line ends, or by its lightweight-polyline vertices. collect_stretch gathers
 * these verdicts over the living model-space entities. StretchCommand keeps each verdict behind an
 * entity reference. apply replays the same verdicts with the offset on execute and with its
 * negation on undo, so the window is never tested again. Each run's edits fall within one signal
 * batch, and each successfully edited entity is announced.
 */
#include "stretch.h"

#include "document.h"
#include "freehand.h"
#include "geometry.h"
#include "logging.h"

#include "dxf/edits.h"
#include "dxf/entities.h"
#include "dxf/entity.h"

#include <exception>
#include <optional>

namespace korvel {

namespace {

// Edges count as inside, and only x and y are tested, so z never matters. With a negative width or
// height, no point passes.
bool inside(const QRectF& window, double x, double y)
{
    return x >= window.left() && x <= window.right() && y >= window.top() && y <= window.bottom();
}

bool inside(const QRectF& window, const dxf::Vec3& p) { return inside(window, p.x, p.y); }

std::optional<StretchChange> caught(dxf::Entity* e, const QRectF& window)
{
    const EntityKind kind = kind_of(*e);
    if (kind == EntityKind::Line) {
        // A line missing either end point is left out instead of guessed.
        const auto a = e->get_point(10), b = e->get_point(11);
        if (!a || !b) return std::nullopt;
        const bool start = inside(window, *a), end = inside(window, *b);
        // With both ends inside, the line takes the whole-entity path, one translation, instead of
        // two point edits.
        if (start && end) return StretchChange{e};
        if (!start && !end) return std::nullopt;
        // Exactly one end is inside here. For example, start inside and end outside gives LineEnds
        // with start true and end false.
        return StretchChange{e, StretchChange::Kind::LineEnds, start, end};
    }
    if (kind == EntityKind::LwPolyline) {
        const auto vertices = dxf::lwpolyline_vertices(*e);
        StretchChange change{e, StretchChange::Kind::Vertices};
        for (std::size_t i = 0; i < vertices.size(); ++i)
            if (inside(window, vertices[i].x, vertices[i].y)) change.vertices.push_back(i);
        // A polyline with no vertex inside, including one with no vertices, is not caught.
        if (change.vertices.empty()) return std::nullopt;
        // Every vertex inside is treated as moving the whole entity.
        if (change.vertices.size() == vertices.size()) return StretchChange{e};
        return change;
    }
    // The group 10 point is the centre, the insertion point or the location of the others.
    const auto anchor = e->get_point(10);
    // Only the anchor decides: an entity whose anchor is outside stays put, even if most of it
    // lies inside the window.
    if (anchor && inside(window, *anchor)) return StretchChange{e};
    return std::nullopt;
}

}  // namespace

std::vector<StretchChange> collect_stretch(const Document& document, const QRectF& window)
{
    std::vector<StretchChange> out;
    // Dead entities are skipped, and the result keeps model-space order.
    for (dxf::Entity* e : document.modelspace().entities())
        if (e->alive())
            if (auto change = caught(e, window)) out.push_back(std::move(*change));
    return out;
}

StretchCommand::StretchCommand(Document* document, const std::vector<StretchChange>& changes, QPointF offset)
    : Command(QString::fromUtf8("Étirement")), document(document), offset(offset)
{
    held_.reserve(changes.size());
    // Each change is stored with a document reference that apply resolves again on every run. The
    // raw pointer copied inside the change is not used there.
    for (const StretchChange& c : changes) held_.push_back({document->entity_ref(c.entity), c});
}

void StretchCommand::apply(QPointF shift)
{
    // Held for the whole loop, so every edit of the pass falls within the same batch.
    const SignalBatch batch(*document);
    for (const Held& h : held_) {
        dxf::Entity* e = document->resolve(h.entity);
        // An entity that cannot be resolved, or is no longer alive, is passed over silently while
        // the rest still move.
        if (!e || !e->alive()) continue;
        try {
            switch (h.change.kind) {
            case StretchChange::Kind::Whole: {
                // Whole entities get a pure translation by the shift; undo passes the negated
                // offset.
                const auto m = dxf::Matrix44::translation({shift.x(), shift.y(), 0.0});
                dxf::edit_transform(*e, m);
                freehand::transform(*e, m);
                break;
            }
            case StretchChange::Kind::LineEnds:
                for (const auto& [code, moves] : {std::pair{10, h.change.start}, std::pair{11, h.change.end}}) {
                    if (!moves) continue;
                    // A missing point reads as the origin, so that end is written at the shift
                    // itself; z is kept.
                    const dxf::Vec3 p = e->get_point(code).value_or(dxf::Vec3{});
                    e->set_point(code, {p.x + shift.x(), p.y + shift.y(), p.z}, "AcDbLine");
                }
                break;
            case StretchChange::Kind::Vertices: {
                // The whole vertex list is read, the caught indices are shifted, and the list is
                // written back. An index past the current end is ignored.
                auto vertices = dxf::lwpolyline_vertices(*e);
                for (std::size_t i : h.change.vertices)
                    if (i < vertices.size()) {
                        vertices[i].x += shift.x();
                        vertices[i].y += shift.y();
                    }
                dxf::set_lwpolyline_vertices(*e, vertices);
                break;
            }
            }
        } catch (const std::exception& error) {
            // A failed edit logs the entity type and the error, then skips the signal for that
            // entity.
            qCWarning(core_log).noquote() << QString::fromUtf8("Étirement impossible pour %1 : %2")
                                                 .arg(QString::fromUtf8(e->type().data(), qsizetype(e->type().size())),
                                                      QString::fromUtf8(error.what()));
            continue;
        }
        // Reached only after an edit that did not throw.
        emit document->entity_modified(e);
    }
}

}  // namespace korvel
