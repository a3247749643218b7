// Stretching by a window: what the window catches of each entity of the model space, and the
// command that moves it. Entities wholly inside move; the ends of a line and the vertices of a
// lightweight polyline inside the window move alone, deforming the rest.
#pragma once

#include "history.h"

#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <vector>

namespace korvel {

struct StretchChange {
    enum class Kind { Whole, LineEnds, Vertices };
    dxf::Entity* entity = nullptr;
    Kind kind = Kind::Whole;
    // LineEnds: which ends move.
    bool start = false, end = false;
    // Vertices: the indices of those that move, ascending.
    std::vector<std::size_t> vertices;
};

// What the window (its edges included) catches, in model-space order. An entity other than a
// line or a polyline moves when its centre, insertion point or location is inside; one with
// none of them is never stretched.
std::vector<StretchChange> collect_stretch(const Document& document, const QRectF& window);

class StretchCommand : public Command {
public:
    StretchCommand(Document* document, const std::vector<StretchChange>& changes, QPointF offset);
    void execute() override { apply(offset); }
    void undo() override { apply(-offset); }
    Document* document;
    QPointF offset;

private:
    struct Held {
        EntityRef entity;
        StretchChange change;
    };
    void apply(QPointF shift);
    std::vector<Held> held_;
};

}  // namespace korvel
