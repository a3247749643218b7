/*
 * Holds a light and a dark palette of named colours, the theme currently chosen, and conversions
 * between ACI colour indexes and RGB. Each colour lookup searches the current palette by key, so a
 * change through set_current shows in every later color or css call; a key absent from it gives
 * grey. ACI conversions go through the dxf library's table, except for indexes that take the
 * theme's entity colour.
 */
#include "theme.h"

#include "dxf/colors.h"

#include <optional>

namespace korvel::theme {

namespace {

using Entry = std::pair<std::string_view, std::string_view>;

// Both palettes list the same 23 keys; lookup matches by key, so a key added to only one reads as
// grey under the other theme.
constexpr std::array<Entry, 23> LIGHT_PALETTE = {{
    {"background", "#ffffff"},
    {"grid_minor", "#e6e6e6"},
    {"grid_major", "#c4c4c4"},
    {"axis_x", "#d05050"},
    {"axis_y", "#4a9a63"},
    {"entity_default", "#000000"},
    {"preview", "#707070"},
    {"selection", "#0066cc"},
    {"snap_marker", "#cc8800"},
    {"snap_grid_marker", "#3a6ea5"},
    {"snap_label_bg", "rgba(255,255,255,225)"},
    {"snap_label_fg", "#b36b00"},
    {"tooltip_bg", "rgba(250,250,250,230)"},
    {"tooltip_fg", "#00614a"},
    {"tooltip_border", "#a0a0a0"},
    {"scale_bar", "#00784d"},
    {"print_area", "#4646c8"},
    {"grip_edit", "#1e88e5"},
    {"grip_move", "#00a86b"},
    {"grip_border", "#00365c"},
    {"hover", "#e07000"},
    {"tracking", "#9a6ec8"},
    {"zoom_window", "#0066cc"},
}};

constexpr std::array<Entry, 23> DARK_PALETTE = {{
    {"background", "#1a1a2e"},
    {"grid_minor", "#3c3c3c"},
    {"grid_major", "#5a5a5a"},
    {"axis_x", "#963c3c"},
    {"axis_y", "#3c965a"},
    {"entity_default", "#c8c8c8"},
    {"preview", "#c8c8c8"},
    {"selection", "#0096ff"},
    {"snap_marker", "#ffd700"},
    {"snap_grid_marker", "#4a90d9"},
    {"snap_label_bg", "rgba(30,30,30,190)"},
    {"snap_label_fg", "#ffd700"},
    {"tooltip_bg", "rgba(30,30,30,200)"},
    {"tooltip_fg", "#00ff88"},
    {"tooltip_border", "#555555"},
    {"scale_bar", "#00c882"},
    {"print_area", "#6464ff"},
    {"grip_edit", "#ffffff"},
    {"grip_move", "#00c882"},
    {"grip_border", "#0096ff"},
    {"hover", "#ffa040"},
    {"tracking", "#a855f7"},
    {"zoom_window", "#4a90d9"},
}};

// The program-wide current theme.
QString g_current = QString::fromLatin1(DEFAULT.data(), DEFAULT.size());

std::optional<std::string_view> lookup(std::string_view key)
{
    // current() rebuilds the palette from g_current's name on each call.
    for (const auto& [k, v] : current())
        if (k == key) return v;
    return std::nullopt;
}

// The one path from an index to its colour: the library's standard ACI table.
std::optional<QRgb> aci_rgb(int index)
{
    if (index < 1 || index > 255) return std::nullopt;
    const auto rgb = dxf::aci_to_rgb(index);
    if (!rgb) return std::nullopt;
    return qRgb(rgb->r, rgb->g, rgb->b);
}

}  // namespace

Palette LIGHT() { return LIGHT_PALETTE; }
Palette DARK() { return DARK_PALETTE; }

Palette palette(std::string_view name)
{
    if (name == "light") return LIGHT_PALETTE;
    if (name == "dark") return DARK_PALETTE;
    return {};
}

QString label(std::string_view name)
{
    for (const auto& [n, l] : THEME_LABELS)
        if (n == name) return QString::fromUtf8(l.data(), static_cast<qsizetype>(l.size()));
    return {};
}

QString current_name() { return g_current; }

QString set_current(const QString& name)
{
    const std::string n = name.toStdString();
    // A name for which palette gives no entries is replaced by DEFAULT; the name kept is returned.
    g_current = palette(n).empty() ? QString::fromLatin1(DEFAULT.data(), DEFAULT.size()) : name;
    return g_current;
}

Palette current() { return palette(g_current.toStdString()); }

QColor color(std::string_view key)
{
    const auto v = lookup(key);
    return v ? QColor(QString::fromLatin1(v->data(), static_cast<qsizetype>(v->size()))) : QColor(0x80, 0x80, 0x80);
}

QString css(std::string_view key)
{
    const auto v = lookup(key);
    return v ? QString::fromLatin1(v->data(), static_cast<qsizetype>(v->size())) : QStringLiteral("#808080");
}

QColor aci_to_qcolor(int aci)
{
    // A negative index, as DXF gives a layer that is switched off, keeps its colour.
    if (aci < 0) aci = -aci;
    // 0 and 256 name no colour of their own, and 7 follows the theme: black on light, #c8c8c8 on
    // dark.
    if (aci == 256 || aci == 0 || aci == 7) return color("entity_default");
    const auto rgb = aci_rgb(aci);
    return rgb ? QColor(*rgb) : color("entity_default");
}

int qcolor_to_aci(int r, int g, int b)
{
    // 7 is returned only when no index resolves.
    int best = 7;
    long best_d = -1;
    for (int i = 1; i <= 255; ++i) {
        const auto rgb = aci_rgb(i);
        if (!rgb) continue;
        const long dr = qRed(*rgb) - r, dg = qGreen(*rgb) - g, db = qBlue(*rgb) - b;
        const long d = dr * dr + dg * dg + db * db;
        // Nearest by squared RGB distance; the strict less keeps the lower index on ties. Example:
        // for (250, 0, 0), an entry at (255, 0, 0) scores 25 and beats one at (0, 0, 0), which
        // scores 62500.
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

}  // namespace korvel::theme
