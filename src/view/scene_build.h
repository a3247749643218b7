// The items of a whole drawing built at once, on two threads for a large drawing.
#pragma once

#include <QRectF>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class QGraphicsItem;

namespace dxf { class Entity; }

namespace korvel {

struct StyleOptions;

// Prints "Affichage impossible pour {type} : {error}" for an entity whose item failed.
void report_failure(const dxf::Entity& entity, const char* error);

struct BuiltItems {
    // In the order of the entities; entities that failed, are dead or not drawn have none.
    std::vector<dxf::Entity*> entities;
    // The item of each of those entities and its scene bounds, read while it was built.
    std::vector<std::pair<QGraphicsItem*, QRectF>> items;
    // The union of the bounds, infinite lines left out.
    QRectF extent;
};

// Below this many entities the items are built on the calling thread alone.
inline constexpr std::size_t THREADED_BUILD_MIN = 2000;

// Builds the items of `entities` with the screen lineweights and the drawing's folder of `options`: styled, selectable
// and visible by their layer's state, with no contents for Qt (the entity layer paints them).
// A failure is reported and the entity skipped. `progress` (may be empty) is called on the
// calling thread with the fraction built; `threads` above 1 allows a second thread.
BuiltItems build_scene_items(const std::vector<dxf::Entity*>& entities, const StyleOptions& options,
                             const std::function<void(double)>& progress, int threads = 2);

// Runs `aside` on another thread while `here` runs on this one when `threaded`, else one after
// the other; returns once both are done. An exception of `aside` is thrown again here.
void run_beside(const std::function<void()>& aside, const std::function<void()>& here, bool threaded);

}  // namespace korvel
