// The hatch patterns offered to the user: the label shown and the pattern's name in the file.
#pragma once

#include <array>
#include <utility>

namespace korvel {

// Pairs of the French label shown in the list and the pattern name written to the file. The 27 in
// the type must match the entries listed: with fewer braces, the language fills the remaining
// pairs with null pointers.
inline constexpr std::array<std::pair<const char*, const char*>, 27> HATCH_PATTERNS = {{
    {"Aplat plein", "SOLID"},
    {"Hachures 45° (ANSI31)", "ANSI31"},
    {"Hachures serrées (ANSI32)", "ANSI32"},
    {"Hachures doubles (ANSI33)", "ANSI33"},
    {"Hachures espacées (ANSI34)", "ANSI34"},
    {"Traits mixtes (ANSI35)", "ANSI35"},
    {"Croisillons (ANSI37)", "ANSI37"},
    {"Croisillons obliques (ANSI38)", "ANSI38"},
    {"Quadrillage (NET)", "NET"},
    {"Quadrillage triple (NET3)", "NET3"},
    {"Briques", "BRICK"},
    {"Nid d'abeille", "HONEY"},
    {"Béton (AR-CONC)", "AR-CONC"},
    {"Gravier", "GRAVEL"},
    {"Terre", "EARTH"},
    {"Sable", "AR-SAND"},
    {"Argile", "CLAY"},
    {"Acier", "STEEL"},
    {"Isolant", "INSUL"},
    {"Plastique", "PLAST"},
    {"Herbe", "GRASS"},
    {"Points", "DOTS"},
    {"Carrés", "SQUARE"},
    {"Triangles", "TRIANG"},
    {"Étoiles", "STARS"},
    {"Chevrons (ANGLE)", "ANGLE"},
    {"Zigzag", "ZIGZAG"},
}};

}  // namespace korvel
