// The program's icons, painted at run time (there is no image file).
#pragma once

#include <QIcon>
#include <QString>

namespace korvel {

inline constexpr int ICON_SIZE = 32;

// An icon painted by code at whatever size and screen scale it is asked for (drawn on a grid of
// ICON_SIZE units), transparent around the picture, for an icon name; "shape_<type>" gives the outline of a predefined
// shape (a square for a type it does not know); any other unknown name gives a centred "?".
QIcon create_icon(const QString& name);

}  // namespace korvel
