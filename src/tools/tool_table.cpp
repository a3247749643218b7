/*
 * Holds every interactive tool in one constexpr table and answers lookups by registry name, by
 * typed command word, and for labels and section titles. Each tool's command words sit in one
 * space-separated string, which `for_each_word` splits for both the lookups and the checks. Static
 * assertions check at compile time that the table has its expected size, that the names are
 * distinct, and that every command word is non-empty upper case, belongs to exactly one tool and
 * adds up to the expected total. Any table edit that breaks these rules fails the build.
 */
#include "tool_table.h"

#include "tools/calibrate_tool.h"
#include "tools/corner_tools.h"
#include "tools/curve_tools.h"
#include "tools/dimension_tools.h"
#include "tools/draw_tools.h"
#include "tools/freehand_tool.h"
#include "tools/hatch_tool.h"
#include "tools/insert_tool.h"
#include "tools/measure_tool.h"
#include "tools/modify_tools.h"
#include "tools/print_area_tool.h"
#include "tools/offset_tool.h"
#include "tools/selection_tool.h"
#include "tools/shape_tool.h"
#include "tools/shape_tools.h"
#include "tools/text_tools.h"
#include "tools/transform_tools.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace korvel {

namespace {

using F = ToolFamily;
using M = ToolMenu;

// The field order is name, label, panel label, icon, commands, help, family, menu, factory. An
// empty `{}` panel label falls back to the menu label, and empty commands leave a tool reachable
// only by name.
constexpr ToolInfo TOOLS[] = {
    {"selection", "Sélection", {}, "selection", "S SEL ESC", "Sélection", F::selection, M::none,
     make_tool<SelectionTool>},
    {"line", "Ligne", {}, "line", "L LINE LIGNE", "Ligne", F::drawing, M::drawing, make_tool<LineTool>},
    {"freehand", "Dessin libre", {}, "freehand", "DL LIBRE", "Dessin libre", F::drawing, M::drawing,
     make_tool<FreehandTool>},
    {"polyline", "Polyligne", {}, "polyline", "P PL POLYLINE POLYLIGNE", "Polyligne", F::drawing, M::drawing,
     make_tool<PolylineTool>},
    {"rectangle", "Rectangle", {}, "rectangle", "R RECT RECTANGLE", "Rectangle", F::drawing, M::drawing,
     make_tool<RectangleTool>},
    {"circle", "Cercle (centre, rayon)", {}, "circle_center", "C CIRCLE CERCLE", "Cercle", F::drawing, M::drawing,
     make_tool<CircleTool>},
    {"arc", "Arc", {}, "arc", "A ARC", "Arc", F::drawing, M::drawing, make_tool<ArcTool>},
    {"ellipse", "Ellipse", {}, "ellipse", "EL ELLIPSE", "Ellipse", F::drawing, M::drawing,
     make_tool<EllipseTool>},
    {"spline", "Courbe", {}, "spline", "SPL COURBE", "Courbe", F::drawing, M::drawing, make_tool<SplineTool>},
    {"point", "Point", {}, "point", "PT POINT", "Point", F::drawing, M::drawing, make_tool<PointTool>},
    {"hatch", "Hachures", {}, "hatch", "H HATCH HACHURE", "Hachures", F::drawing, M::drawing,
     make_tool<HatchTool>},
    {"shape", "Formes prédéfinies", {}, "shape_rectangle", "SH FORME", "Formes prédéfinies", F::shapes, M::none,
     make_tool<ShapeTool>},
    {"move", "Déplacer (sélection)", {}, "move", "M MOVE DEPLACER", "Déplacer", F::modification, M::modification,
     make_tool<MoveTool>},
    {"move_ref", "Déplacer / point de référence", "Déplacer / point de réf.", "move_ref", "MR", "Déplacer/référence",
     F::modification, M::modification, make_tool<MoveReferenceTool>},
    {"copy", "Copier", {}, "copy", "CO COPY COPIER", "Copier", F::modification, M::modification, make_tool<CopyTool>},
    {"rotate", "Tourner", {}, "rotate", "RO ROTATE ROTATION", "Tourner", F::modification, M::modification,
     make_tool<RotateTool>},
    {"mirror", "Miroir", {}, "mirror", "MI MIRROR MIROIR", "Miroir", F::modification, M::modification, make_tool<MirrorTool>},
    {"offset", "Décaler", {}, "offset", "O OFFSET DECALER", "Décaler", F::modification, M::modification,
     make_tool<OffsetTool>},
    {"fillet", "Raccord", {}, "fillet", "RA RACCORD CONGE", "Raccord", F::modification, M::modification,
     make_tool<FilletTool>},
    {"chamfer", "Chanfrein", {}, "chamfer", "CH CHANFREIN", "Chanfrein", F::modification, M::modification,
     make_tool<ChamferTool>},
    {"scale", "Échelle", {}, "scale", "EC ECHELLE", "Échelle", F::modification, M::modification,
     make_tool<ScaleTool>},
    {"stretch", "Étirer", {}, "stretch", "ET ETIRER", "Étirer", F::modification, M::modification,
     make_tool<StretchTool>},
    {"array", "Réseau", {}, "array", "RES RESEAU", "Réseau", F::modification, M::modification,
     make_tool<ArrayTool>},
    {"text", "Texte", {}, "text", "T TEXT TEXTE", "Texte", F::annotation, M::annotation, make_tool<TextTool>},
    {"mtext", "Texte multiligne", {}, "text", "MT", "Texte multiligne", F::annotation, M::annotation,
     make_tool<MTextTool>},
    {"dimension", "Cotation", "Cotation linéaire", "dimension", "DIM DIMENSION COTE", "Cotation", F::annotation,
     M::annotation, make_tool<DimensionTool>},
    {"dim_angular", "Cotation angulaire", {}, "dimension", "DIMANG", "Cotation angulaire", F::annotation,
     M::annotation, make_tool<AngularDimensionTool>},
    {"measure", "Mesurer", {}, "measure", "MES MESURE DIST", "Mesurer", F::measure_and_blocks, M::drawing,
     make_tool<MeasureTool>},
    {"insert_block", "Insérer un bloc", {}, "block", "IB BLOC", "Insérer un bloc", F::measure_and_blocks, M::none,
     make_tool<InsertBlockTool>},
    // Started from the File menu and the Insert menu; neither has a button.
    {"print_area", "Définir la zone d'impression", {}, {}, "PA", "Zone d'impression", F::none, M::none,
     make_tool<PrintAreaTool>},
    {"calibrate_image", "Caler l'image de fond", {}, {}, {}, {}, F::none, M::none, make_tool<CalibrateImageTool>},
};

// Indexed by the integer value of `ToolFamily`, so the entries must follow the enum's order. The
// last, empty entry belongs to `none`.
constexpr std::string_view FAMILY_TITLES[] = {
    "Sélection", "Dessin", "Formes prédéfinies", "Modification", "Annotation", "Mesure et blocs", {},
};

// Splits on single spaces. For "S SEL ESC" it visits "S", "SEL", "ESC". On the last word `find`
// returns npos, so `end` becomes the length and the prefix removal empties the view. An empty
// string visits nothing, and a doubled or trailing space yields an empty word.
template <class Visit>
constexpr void for_each_word(std::string_view words, Visit visit)
{
    while (!words.empty()) {
        const std::size_t end = std::min(words.find(' '), words.size());
        visit(words.substr(0, end));
        words.remove_prefix(std::min(end + 1, words.size()));
    }
}

constexpr bool has_word(std::string_view words, std::string_view word)
{
    bool found = false;
    // The walk does not stop early. `found` simply stays true once any word matches exactly.
    for_each_word(words, [&](std::string_view w) { found = found || w == word; });
    return found;
}

// Compares every pair of names at compile time.
constexpr bool names_are_unique()
{
    for (std::size_t i = 0; i < std::size(TOOLS); ++i)
        for (std::size_t j = i + 1; j < std::size(TOOLS); ++j)
            if (TOOLS[i].name == TOOLS[j].name) return false;
    return true;
}

// Each command name is written in upper case and starts one tool only.
constexpr bool commands_are_unique()
{
    // `count` totals the words over all tools. The final check requires exactly 72, so adding or
    // removing a command word means changing that number as well.
    std::size_t count = 0;
    bool unique = true;
    for (const ToolInfo& tool : TOOLS)
        for_each_word(tool.commands, [&](std::string_view word) {
            ++count;
            // Only the ASCII letters a to z count as lower case. Accented or other bytes pass.
            const bool upper = std::none_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
            // Counts tools, not occurrences: a word listed by one other tool makes this 2.
            const auto owners = std::count_if(std::begin(TOOLS), std::end(TOOLS),
                                              [&](const ToolInfo& other) { return has_word(other.commands, word); });
            // An empty word, which a stray space produces, fails here.
            unique = unique && !word.empty() && upper && owners == 1;
        });
    return unique && count == 72;
}

// Adding or removing a tool requires updating this count.
static_assert(std::size(TOOLS) == 31);
static_assert(names_are_unique());
static_assert(commands_are_unique());

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const ToolInfo> tool_table() { return TOOLS; }

const ToolInfo* find_tool(std::string_view name)
{
    // Exact, case-sensitive linear search. The array iterator is a pointer into the table, and the
    // result is null when nothing matches.
    const auto it = std::find_if(std::begin(TOOLS), std::end(TOOLS), [&](const ToolInfo& t) { return t.name == name; });
    return it == std::end(TOOLS) ? nullptr : it;
}

const ToolInfo* tool_for_command(std::string_view command)
{
    // No command word is ever empty (see the checks above), so an empty input could never match
    // anyway. It simply returns null early.
    if (command.empty()) return nullptr;
    const auto it = std::find_if(std::begin(TOOLS), std::end(TOOLS),
                                 [&](const ToolInfo& t) { return has_word(t.commands, command); });
    return it == std::end(TOOLS) ? nullptr : it;
}

std::vector<std::string_view> command_names(const ToolInfo& tool)
{
    std::vector<std::string_view> names;
    for_each_word(tool.commands, [&](std::string_view word) { names.push_back(word); });
    return names;
}

// The text up to the first space: "L LINE LIGNE" gives "L". A single word is returned whole, and
// empty commands give an empty view.
std::string_view shown_command(const ToolInfo& tool) { return tool.commands.substr(0, tool.commands.find(' ')); }

std::string_view panel_label(const ToolInfo& tool) { return tool.panel_label.empty() ? tool.label : tool.panel_label; }

std::string_view family_title(ToolFamily family)
{
    // `none` maps to the last, empty title. The assert only guards debug builds.
    const auto index = static_cast<std::size_t>(family);
    assert(index < std::size(FAMILY_TITLES));
    return FAMILY_TITLES[index];
}

}  // namespace korvel
