/*
 * Copies entities for pasting and duplicating. copy_entities makes standalone copies in the
 * document's drawing, shifts them, and signals when layers came along. Clipboard::copy fills
 * buffer_ with copies held in its own store_ drawing and records the lower-left of their combined
 * extent in origin_. paste_command copies the buffer back through copy_entities with the offset
 * that puts origin_ on the target. The returned commands only wrap the copies; running them is the
 * caller's.
 */
#include "clipboard.h"

#include "document.h"
#include "freehand.h"
#include "logging.h"

#include "dxf/edits.h"
#include "dxf/structure.h"

#include <exception>

namespace korvel {

namespace {

void to_console(const QString& text) { qCWarning(core_log).noquote() << text; }

// The LAYER record count, zero without a table; it is compared before and after copying to detect
// new layers.
std::size_t layer_count(const dxf::Drawing& d)
{
    const dxf::Table* layers = d.table("LAYER");
    return layers ? layers->records().size() : 0;
}

}  // namespace

std::vector<dxf::Entity*> copy_entities(Document& document, const std::vector<dxf::Entity*>& entities,
                                        std::optional<QPointF> offset,
                                        const std::function<void(const QString&)>& report)
{
    dxf::Drawing& drawing = document.dxf_doc();
    const std::size_t layers_before = layer_count(drawing);
    std::vector<dxf::Entity*> copies;
    copies.reserve(entities.size());
    for (const dxf::Entity* e : entities) {
        // Null and dead entries are skipped silently, without a report.
        if (!e || !e->alive()) continue;
        dxf::Entity* c = nullptr;
        try {
            c = dxf::standalone_copy(*e, drawing);
        } catch (const std::exception& error) {
            report("Copie impossible pour " + QString::fromUtf8(e->type().data(), qsizetype(e->type().size())) +
                   " : " + QString::fromUtf8(error.what()));
            continue;
        }
        if (offset) {
            try {
                const auto shift = dxf::Matrix44::translation({offset->x(), offset->y(), 0.0});
                // The DXF data and the freehand data are moved by the same matrix so the two stay
                // aligned.
                dxf::edit_transform(*c, shift);
                freehand::transform(*c, shift);
            } catch (const std::exception&) {
                // Left where it was copied: a copy on top of its original is still a copy.
            }
        }
        copies.push_back(c);
    }
    // Copies from another drawing may have brought layers with them.
    if (layer_count(drawing) != layers_before) emit document.layers_changed();
    return copies;
}

Clipboard::Clipboard() : store_(dxf::new_drawing()) {}
Clipboard::~Clipboard() = default;

std::size_t Clipboard::copy(const std::vector<dxf::Entity*>& entities)
{
    // A drawing of its own each time: what the former copies needed goes with them.
    store_ = dxf::new_drawing();
    buffer_.clear();
    std::optional<dxf::BoundingBox> extent;
    for (const dxf::Entity* e : entities) {
        if (!e || !e->alive()) continue;
        try {
            buffer_.push_back(dxf::standalone_copy(*e, *store_));
        } catch (const std::exception& error) {
            to_console("Copie impossible pour " + QString::fromUtf8(e->type().data(), qsizetype(e->type().size())) +
                       " : " + QString::fromUtf8(error.what()));
            continue;
        }
        try {
            // The extent comes from the originals. An entity with no box, or whose box throws, is
            // still copied but does not count.
            if (const auto box = dxf::bounding_box(*e)) {
                if (extent) extent->extend(*box);
                else extent = box;
            }
        } catch (const std::exception&) {
            // Left out of the extent.
        }
    }
    // For example, boxes (2,3)-(5,6) and (-1,4)-(0,9) give origin (-1,3).
    origin_ = extent ? QPointF(extent->min.x, extent->min.y) : QPointF();
    return buffer_.size();
}

std::unique_ptr<Command> Clipboard::cut_command(Document& document, const std::vector<dxf::Entity*>& entities)
{
    // copy replaces the buffer even when it copies nothing, so a failed cut also empties the
    // clipboard.
    if (copy(entities) == 0) return nullptr;
    // The delete command gets every given entity, including any that could not be copied.
    return std::make_unique<DeleteMultipleEntitiesCommand>(&document, entities);
}

std::unique_ptr<Command> Clipboard::paste_command(Document& document, std::optional<QPointF> target,
                                                  const QString& label)
{
    if (buffer_.empty()) return nullptr;
    std::optional<QPointF> offset;
    // For example, origin (-1,3) and target (10,10) give offset (11,7). With no target, the copies
    // land on the originals.
    if (target) offset = *target - origin_;
    const std::vector<dxf::Entity*> copies = copy_entities(document, buffer_, offset, to_console);
    // Null when every copy failed.
    if (copies.empty()) return nullptr;
    return std::make_unique<AddMultipleEntitiesCommand>(&document, copies, label);
}

std::unique_ptr<Command> Clipboard::duplicate_command(Document& document, const std::vector<dxf::Entity*>& entities,
                                                      std::optional<QPointF> offset)
{
    // Copies from the given entities directly, so the buffer and origin_ stay as they were.
    const std::vector<dxf::Entity*> copies = copy_entities(document, entities, offset, to_console);
    if (copies.empty()) return nullptr;
    return std::make_unique<AddMultipleEntitiesCommand>(&document, copies, QStringLiteral("Duplication"));
}

}  // namespace korvel
