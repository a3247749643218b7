// Linetypes: the standard definitions every drawing carries, the order they are offered in,
// the linetype that applies to an entity and its dash pattern on screen.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>
#include <string_view>

class QPen;

namespace dxf {
class Drawing;
class Entity;
}

namespace korvel::linetypes {

inline constexpr std::array<std::string_view, 10> OFFERED = {
    "CONTINUOUS", "DASHED", "HIDDEN", "CENTER", "PHANTOM", "DASHDOT", "DIVIDE", "DOT", "DASHED2", "CENTER2",
};

// The on-screen length of one repeat of any pattern: readable at every zoom, proportions kept.
inline constexpr double PATTERN_LENGTH_PX = 26.0;

// Adds each standard definition the drawing's linetype table lacks; a record the table
// refuses is skipped.
void ensure_linetypes(dxf::Drawing& drawing);

// The names of the drawing's linetype table, upper-cased: OFFERED first in its order, then the
// others sorted.
QStringList available(const dxf::Drawing& drawing);

// The upper-cased linetype that applies to the entity: its own, or its layer's for BYLAYER and
// BYBLOCK; CONTINUOUS when nothing says otherwise.
QString effective_linetype(const dxf::Drawing& drawing, const dxf::Entity& entity);

// Dash and gap lengths in pixels adding up to PATTERN_LENGTH_PX, or none for a solid line.
// Only standard definitions are dashed. Safe to call from several threads.
std::optional<QVector<qreal>> dash_pattern(const QString& name);

// Gives a cosmetic pen whose width is already set the linetype's dash pattern.
void apply_to_pen(QPen& pen, const QString& name);

}  // namespace korvel::linetypes
