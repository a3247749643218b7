/*
 * Builds the items of a list of entities by cutting it into runs of CHUNK entities, which worker
 * threads claim one at a time from a shared atomic counter. Each thread builds with its own
 * ChunkBuilder and writes only into the Chunk slot it claimed, so no cache or result is shared
 * while building. The chunks are then joined in index order, so the result keeps entity order
 * whichever thread built each run, and failures are logged on the calling thread.
 */
#include "scene_build.h"
#include "logging.h"

#include "entity_items.h"
#include "entity_style.h"
#include "infinite_line_item.h"

#include "dxf/drawing.h"

#include <QDebug>
#include <QGraphicsItem>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>

namespace korvel {

void report_failure(const dxf::Entity& entity, const char* error)
{
    // The entity type is read with its explicit size, so it need not be null-terminated.
    qCWarning(view_log).noquote() << QString::fromUtf8("Affichage impossible pour %1 : %2")
                                .arg(QString::fromUtf8(entity.type().data(), qsizetype(entity.type().size())),
                                     QString::fromUtf8(error));
}

namespace {

// Entities are handed out to the threads in runs of this many: both stay busy to the end
// whatever the mix of costly entities.
constexpr std::size_t CHUNK = 512;

// Failures are kept with a copy of their message, to be logged only after every thread is done.
struct Chunk {
    BuiltItems built;
    std::vector<std::pair<const dxf::Entity*, std::string>> failures;
};

// What one thread builds with: the caches are its own, as nothing in them is locked.
class ChunkBuilder {
public:
    // The copy of the options points at this builder's own pen and layer caches.
    explicit ChunkBuilder(const StyleOptions& options) : style_{with_caches(options)} {}

    void build(const std::vector<dxf::Entity*>& entities, std::size_t from, std::size_t to, Chunk& out)
    {
        out.built.entities.reserve(to - from);
        out.built.items.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) {
            dxf::Entity* entity = entities[i];
            if (!entity->alive()) continue;
            QGraphicsItem* item = nullptr;
            try {
                // A null item means the entity draws nothing; it is skipped without any failure.
                item = build_entity_item(*entity, style_, &contents_, &widths_);
                if (!item) continue;
                item->setFlags(item->flags() | QGraphicsItem::ItemHasNoContents);
                apply_layer_state(*entity, item, &layers_);
            } catch (const std::exception& e) {
                // When apply_layer_state throws, the item is already made and is deleted here;
                // when the build itself throws, item is still null.
                delete item;
                out.failures.emplace_back(entity, e.what());
                continue;
            }
            // Bounds are read after the layer state has been applied.
            const QRectF bounds = item->sceneBoundingRect();
            out.built.entities.push_back(entity);
            out.built.items.emplace_back(item, bounds);
            // Items that counts_in_extent rejects are left out of the extent, which starts as a
            // null rectangle.
            if (counts_in_extent(*item)) out.built.extent = out.built.extent.united(bounds);
        }
    }

private:
    StyleOptions with_caches(StyleOptions options)
    {
        options.pens = &pens_;
        options.layers = &layers_;
        return options;
    }

    BlockContents contents_;
    TextWidths widths_;
    PenCache pens_;
    LayerCache layers_;
    const StyleOptions style_;
};

}  // namespace

BuiltItems build_scene_items(const std::vector<dxf::Entity*>& entities, const StyleOptions& options,
                             const std::function<void(double)>& progress, int threads)
{
    const std::size_t n = entities.size();
    // Rounded-up division: 1000 entities give (1000 + 511) / 512 = 2 runs, [0, 512) and [512,
    // 1000); no entities give no runs.
    std::vector<Chunk> chunks((n + CHUNK - 1) / CHUNK);
    std::atomic<std::size_t> next{0}, done{0};
    auto report = [&] {
        // With no runs nothing is reported, which avoids dividing by zero.
        if (progress && !chunks.empty()) progress(double(done.load()) / double(chunks.size()));
    };
    // Only the calling thread reports, every few runs of its own.
    auto run = [&](bool reports) {
        ChunkBuilder builder(options);
        if (reports) report();
        // Each fetch_add claims a distinct run; `own` counts this thread's runs, so it reports
        // after its 16th, 32nd and so on.
        for (std::size_t c, own = 1; (c = next.fetch_add(1)) < chunks.size(); ++own) {
            builder.build(entities, c * CHUNK, std::min(n, (c + 1) * CHUNK), chunks[c]);
            done.fetch_add(1);
            if (reports && own % 16 == 0) report();
        }
    };
    if (threads > 1 && n >= THREADED_BUILD_MIN) {
        // Values made lazily and shared are made here, before two threads could race for them.
        TextItem::ascent();
        TextItem::line_height();
        TextItem::cap_height();
        // Both threads draw from the same counter, so the faster one simply takes more runs.
        auto helper = std::async(std::launch::async, run, false);
        run(true);
        while (helper.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) report();
        // get() throws again any exception that escaped the helper.
        helper.get();
    } else {
        run(true);
    }

    BuiltItems out;
    std::size_t total = 0;
    for (const Chunk& chunk : chunks) total += chunk.built.items.size();
    out.entities.reserve(total);
    out.items.reserve(total);
    for (Chunk& chunk : chunks) {
        // Logged chunk by chunk, so failures appear in entity order.
        for (const auto& [entity, error] : chunk.failures) report_failure(*entity, error.c_str());
        out.entities.insert(out.entities.end(), chunk.built.entities.begin(), chunk.built.entities.end());
        out.items.insert(out.items.end(), chunk.built.items.begin(), chunk.built.items.end());
        out.extent = out.extent.united(chunk.built.extent);
    }
    return out;
}

void run_beside(const std::function<void()>& aside, const std::function<void()>& here, bool threaded)
{
    if (!threaded) {
        aside();
        here();
        return;
    }
    // If `here` throws, the future's destructor still waits for `aside` to finish.
    auto other = std::async(std::launch::async, aside);
    here();
    other.get();
}

}  // namespace korvel
