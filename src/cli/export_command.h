// `korvel-dxf export`: a drawing laid out on a page and written as PDF, PNG, JPEG or SVG by the
// program's own view, without a window. The view needs Qt, whose start-up (loading some fifty
// libraries) the other commands must not pay: korvel-dxf, free of Qt, hands the command to the
// program korvel-dxf-export beside it (`export_launcher`), which runs `export_command`.
#pragma once

#include "commands.h"

#include <string_view>

namespace cli {

inline constexpr std::string_view export_usage =
    "  korvel-dxf export DESSIN.dxf SORTIE.(pdf|png|jpg|svg) [--page A4|A3|A2|A1|A0|A5]\n"
    "                    [--landscape|--portrait] [--scale 1:N] [--area X0,Y0,X1,Y1]\n"
    "                    [--title TITRE] [--author AUTEUR] [--index INDICE] [--date DATE]\n"
    "      met le dessin en page (A4 paysage, ajusté à la page par défaut) et l'écrit sans fenêtre ;\n"
    "      une zone donne la partie du dessin sortie, un titre (ou un autre champ) ajoute le cartouche\n";

// The command itself, in korvel-dxf-export.
extern const Command export_command;
// The command as korvel-dxf has it: the same usage, run by korvel-dxf-export in its place.
extern const Command export_launcher;

}  // namespace cli
