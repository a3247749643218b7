// The drawing clipboard: copies of entities kept apart from any drawing, in a drawing of the
// clipboard's own that also holds the layers, linetypes, styles and blocks they name, so that
// they can be pasted into the drawing they came from or into a new or opened one. It is the
// program's own clipboard; nothing goes to the operating system's.
#pragma once

#include "history.h"

#include "dxf/drawing.h"

#include <QPointF>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvel {

// Copies of the entities in the document's drawing, moved by `offset` when given, registered in
// the drawing but in no layout. An entity that cannot be copied is left out and `report` gets
// "Copie impossible pour {type} : {error}"; a copy that cannot be moved stays in place.
std::vector<dxf::Entity*> copy_entities(Document& document, const std::vector<dxf::Entity*>& entities,
                                        std::optional<QPointF> offset,
                                        const std::function<void(const QString&)>& report);

class Clipboard {
public:
    Clipboard();
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    bool is_empty() const { return buffer_.empty(); }
    std::size_t size() const { return buffer_.size(); }
    // The lower-left corner of the copied entities' extent; (0, 0) when none had one.
    QPointF origin() const { return origin_; }

    // Replaces the buffer by copies of the entities; returns how many were copied.
    std::size_t copy(const std::vector<dxf::Entity*>& entities);
    // Copies, then the command that removes the entities; none when nothing could be copied.
    std::unique_ptr<Command> cut_command(Document& document, const std::vector<dxf::Entity*>& entities);
    // Fresh copies of the buffer in the document's drawing, their lower-left corner on the target
    // when one is given; none when there is nothing to paste.
    std::unique_ptr<Command> paste_command(Document& document, std::optional<QPointF> target = std::nullopt,
                                           const QString& label = QStringLiteral("Collage"));
    // Copies of the entities moved by the offset; the buffer is not touched.
    static std::unique_ptr<Command> duplicate_command(Document& document, const std::vector<dxf::Entity*>& entities,
                                                      std::optional<QPointF> offset = std::nullopt);

private:
    std::unique_ptr<dxf::Drawing> store_;
    std::vector<dxf::Entity*> buffer_;
    QPointF origin_;
};

}  // namespace korvel
