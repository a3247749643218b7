/*
 * Keeps each drawing's linetype table stocked with the standard definitions, lists and resolves
 * linetype names, and turns a standard definition into a screen dash pattern. Names are
 * upper-cased throughout, so the pattern cache and the ordering of names ignore case. dash_pattern
 * memoises compute_pattern in one cache guarded by a mutex. apply_to_pen divides the cached pixel
 * lengths by the pen width.
 */
#include "linetypes.h"

#include "dxf/drawing.h"
#include "dxf/linetypes.h"

#include <QHash>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace korvel::linetypes {

void ensure_linetypes(dxf::Drawing& drawing)
{
    dxf::Table* table = drawing.table("LTYPE");
    if (!table) return;
    for (const dxf::LinetypeDef& def : dxf::standard_linetypes()) {
        if (table->has(def.name)) continue;
        try {
            // A definition the library rejects is skipped and the loop goes on.
            dxf::add_linetype(drawing, def);
        } catch (const dxf::Error&) {
        }
    }
}

QStringList available(const dxf::Drawing& drawing)
{
    QStringList names;
    if (const dxf::Table* table = drawing.table("LTYPE"))
        for (const dxf::Entity* rec : table->records())
            if (auto name = rec->get_str(2)) names << QString::fromUtf8(name->data(), qsizetype(name->size())).toUpper();
    // Upper-casing can make two records share a name, so duplicates are dropped.
    names.removeDuplicates();
    QStringList out;
    for (std::string_view offered : OFFERED) {
        const QString n = QString::fromLatin1(offered.data(), qsizetype(offered.size()));
        // An offered name is listed only when the table has it, and removing it keeps it out of
        // the sorted tail.
        if (names.removeAll(n) > 0) out << n;
    }
    names.sort();
    return out + names;
}

QString effective_linetype(const dxf::Drawing& drawing, const dxf::Entity& entity)
{
    const QString own = QString::fromUtf8(entity.linetype().data(), qsizetype(entity.linetype().size())).toUpper();
    // Empty, BYLAYER and BYBLOCK all fall through to the entity's layer.
    if (!own.isEmpty() && own != "BYLAYER" && own != "BYBLOCK") return own;
    const dxf::Table* layers = drawing.layers();
    const dxf::Entity* layer = layers ? layers->get(entity.layer()) : nullptr;
    if (!layer) return QStringLiteral("CONTINUOUS");
    const std::string_view lt = layer->get_str(6).value_or("");
    if (lt.empty()) return QStringLiteral("CONTINUOUS");
    return QString::fromUtf8(lt.data(), qsizetype(lt.size())).toUpper();
}

namespace {

std::optional<QVector<qreal>> compute_pattern(const QString& name)
{
    const QByteArray key = (name.isEmpty() ? QStringLiteral("CONTINUOUS") : name).toUtf8();
    const dxf::LinetypeDef* def = dxf::find_standard_linetype(std::string_view(key.data(), std::size_t(key.size())));
    if (!def) return std::nullopt;
    QVector<qreal> values;
    // Element 0 is skipped, signs are dropped and near-zero entries are ignored.
    for (std::size_t i = 1; i < def->pattern.size(); ++i)
        if (std::abs(def->pattern[i]) > 1e-9) values << std::abs(def->pattern[i]);
    if (values.isEmpty()) return std::nullopt;
    // An odd count repeats its last value so that dashes and gaps pair up. Values 0.5 and 0.25
    // total 0.75 and scale to about 17.33 and 8.67 pixels, with no length below 0.5.
    if (values.size() % 2 == 1) values << values.back();
    qreal total = 0;
    for (qreal v : values) total += v;
    for (qreal& v : values) v = std::max(0.5, v * PATTERN_LENGTH_PX / total);
    return values;
}

}  // namespace

std::optional<QVector<qreal>> dash_pattern(const QString& name)
{
    // Shared by every drawing for the whole run; the items of a large drawing are styled on
    // two threads.
    static std::mutex mutex;
    static QHash<QString, std::optional<QVector<qreal>>> cache;
    const QString key = name.toUpper();
    const std::lock_guard lock(mutex);
    auto it = cache.find(key);
    // Results with no pattern are cached too, so unknown names are not computed again.
    if (it == cache.end()) it = cache.insert(key, compute_pattern(key));
    return *it;
}

void apply_to_pen(QPen& pen, const QString& name)
{
    const std::optional<QVector<qreal>> pattern = dash_pattern(name);
    if (!pattern) return;
    // Qt's dash lengths count in pen widths, so pixels are divided by the width, with 0 treated as
    // 1. A 17.33 px dash on a pen of width 2 becomes 8.67.
    const qreal width = pen.widthF() > 0 ? pen.widthF() : 1.0;
    QVector<qreal> scaled = *pattern;
    for (qreal& v : scaled) v /= width;
    pen.setDashPattern(scaled);
}

}  // namespace korvel::linetypes
