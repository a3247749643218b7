/*
 * Builds the help window's rich text from fixed French paragraphs and from lines generated out of
 * the tool table, filtered by the `has_tool` predicate so that only tools it accepts get a command
 * line or a tip. command_lines groups the commands by family, typed_values says what a typed
 * number means for each tool that takes one, and help_text joins these with the fixed sections.
 * The result uses `<br>`, `<b>`, `<tt>` and `<i>` tags, so a literal `<` in the text has to be
 * written `&lt;`.
 */
#include "help_text.h"

#include "tools/tool_table.h"

#include <QStringList>

#include <utility>

namespace korvel {

namespace {

// What a number typed while the tool waits stands for.
constexpr std::pair<std::string_view, std::string_view> TYPED_VALUES[] = {
    {"circle", "rayon (diamètre en 2 points)"},
    {"arc", "angle inclus"},
    {"ellipse", "demi petit axe"},
    {"rotate", "angle"},
    {"offset", "distance"},
    {"fillet", "rayon"},
    {"scale", "facteur"},
};

// Sets the order of the command lines. A family not listed here never gets a line, and `none`
// comes last so that tools without a family still appear after the others.
constexpr ToolFamily FAMILIES[] = {ToolFamily::selection,    ToolFamily::drawing,    ToolFamily::shapes,
                                   ToolFamily::modification, ToolFamily::annotation, ToolFamily::measure_and_blocks,
                                   ToolFamily::none};

// Converts UTF-8 text from the tool table to a QString, so accented labels survive.
QString u(std::string_view text) { return QString::fromUtf8(text); }

// One line per family: each tool that exists and has a command name, after that name.
QString command_lines(const std::function<bool(std::string_view)>& has_tool)
{
    QString lines;
    // Each family scans the whole tool table, so the cost is families × tools, and the entries of
    // a family keep the table's order.
    for (ToolFamily family : FAMILIES) {
        QStringList entries;
        for (const ToolInfo& tool : tool_table())
            if (tool.family == family && !tool.commands.empty() && has_tool(tool.name))
                entries << u(shown_command(tool)) + ' ' + u(tool.help);
        // A family with no entry adds nothing, not even an empty `<br>`. Entries are joined with a
        // middle dot, e.g. "L Ligne · PL Polyligne<br>".
        if (!entries.isEmpty()) lines += entries.join(QString::fromUtf8(" · ")) + "<br>";
    }
    return lines;
}

QString typed_values(const std::function<bool(std::string_view)>& has_tool)
{
    QStringList uses;
    // The result of find_tool is dereferenced without a check, so a true `has_tool(name)` is taken
    // to mean that find_tool knows the name.
    for (const auto& [name, value] : TYPED_VALUES)
        if (has_tool(name)) uses << u(value) + " pour " + u(find_tool(name)->help);
    // With none of these tools present, the whole sentence is left out, not printed with an empty
    // list.
    if (uses.isEmpty()) return {};
    // With circle and rotate present, this gives "…valeur à l'outil : rayon (diamètre en 2 points)
    // pour <circle's help>, angle pour <rotate's help>.<br>".
    return QString::fromUtf8("Un nombre tapé sert aussi de valeur à l'outil : ") + uses.join(", ") + ".<br>";
}

}  // namespace

QString help_text(const std::function<bool(std::string_view)>& has_tool)
{
    QString text = QString::fromUtf8("<b>Commandes</b> (ligne de commande, ou tapées dans la zone de dessin)<br>");
    text += command_lines(has_tool);
    // These commands are always listed, whatever `has_tool` says.
    text += QString::fromUtf8("ZE Zoom étendu · U Annuler · E Supprimer · ? Aide<br>");
    // `&lt;` keeps "5<45" from being read as the start of a tag in rich text.
    text += QString::fromUtf8(
        "<br>"
        "<b>Saisie de coordonnées</b> (pendant un tracé)<br>"
        "<tt>12.5,4</tt> point absolu · <tt>@3,0</tt> point relatif · <tt>5&lt;45</tt> polaire · "
        "<tt>5</tt> distance dans la direction du curseur<br>");
    // Empty when no tool takes a typed value, so the coordinate section runs straight into the
    // tips.
    text += typed_values(has_tool);
    // Each tool-specific tip below is added only when its tool exists, so a build without the tool
    // shows no instructions for it.
    if (has_tool("circle"))
        text += QString::fromUtf8("Cercle : <tt>2P</tt> par deux points d'un diamètre, <tt>CR</tt> par centre et rayon.<br>");
    text += QString::fromUtf8(
        "<br>"
        "<b>Aides au dessin</b> (barre d'état, en bas)<br>"
        "GRILLE (F7) · MAGNET grille (F9) · ACCROCHAGE objets (F3, clic droit pour choisir les modes) · "
        "ORTHO (F8) · REPÉRAGE des alignements (F11)<br>"
        "Maj inverse ponctuellement l'état d'ORTHO.<br>"
        "<br>"
        "<b>Souris et clavier</b><br>"
        "Molette = zoom · Molette enfoncée = panoramique · Maj+molette = défilement<br>"
        "Clic = sélectionner · Ctrl+clic = ajouter · recliquer au même endroit = objet du dessous · "
        "Cliquer-glisser dans le vide = sélection par zone<br>"
        "Clic droit = terminer · Échap = annuler · Entrée/Espace = relancer la dernière commande<br>"
        "Ctrl+C/X/V = copier, couper, coller au curseur · Ctrl+D = dupliquer · Suppr = supprimer · "
        "Ctrl+Z / Ctrl+Y = annuler / rétablir<br>"
        "Poignées d'un objet seul sélectionné : glissez-en une, ou cliquez-la puis cliquez le nouveau point ou "
        "tapez ses coordonnées (<tt>@</tt> compte depuis la poignée) · Échap rend l'objet tel qu'il était · "
        "une forme prédéfinie s'étire par ses carrés et tourne par son rond<br>"
        "<br>"
        "<b>Bon à savoir</b><br>"
        "Le fond de plan est blanc par défaut (Affichage ▸ Fond de plan pour le changer) ; l'export reste "
        "toujours sur papier blanc.<br>"
        "Les unités du dessin se règlent dans Affichage ▸ Unités du dessin.<br>"
        "Fichier ▸ Enregistrer écrit la version DXF choisie (R2018 par défaut) ; une copie de secours est "
        "enregistrée régulièrement et proposée au démarrage suivant après un arrêt imprévu.<br>");
    if (has_tool("freehand"))
        text += QString::fromUtf8(
            "Dessin libre (DL) : tracez bouton gauche enfoncé. Le tracé d'origine est conservé, si bien que le "
            "<i>Lissage</i> du panneau Propriétés (0 à 10) se règle et se dérègle sans jamais dégrader la "
            "courbe ; l'outil actif, un niveau tapé (0 à 10) s'applique au dernier tracé et aux suivants.<br>");
    if (has_tool("insert_block"))
        text += QString::fromUtf8(
            "Insertion ▸ Créer un bloc transforme une sélection en symbole réutilisable, conservé dans votre "
            "bibliothèque personnelle.<br>");
    if (has_tool("hatch"))
        text += QString::fromUtf8(
            "Les hachures se posent en cliquant à l'intérieur d'une zone fermée, quelles que soient les formes "
            "qui la délimitent — y compris des courbes qui se croisent sans se toucher bout à bout ; les îlots "
            "qu'elle contient (un poteau dans une pièce) restent vides. Motif et "
            "échelle se changent ensuite dans le panneau Propriétés, hachure sélectionnée.<br>");
    // Always added, as the page setup and printing do not depend on a tool.
    text += QString::fromUtf8(
        "Fichier ▸ Mise en page propose une échelle imposée (1:50, 1:100…) et un cartouche ; Fichier ▸ Imprimer "
        "envoie directement à l'imprimante.<br>");
    return text;
}

}  // namespace korvel
