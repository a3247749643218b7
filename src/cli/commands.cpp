/*
 * Implements the korvel-dxf commands. run takes the first argument as the command name and either
 * answers help and version itself or hands the whole argument list to info, convert, audit or any
 * extra command the caller passes in. Each command reads its options with parse, reads the drawing
 * through load, writes results to out and messages to err, and returns exit_ok, exit_failure or
 * exit_usage. The usage text is assembled from each command's own lines, extra commands included.
 * info builds a Summary with summarize, then prints it with summary_text or summary_json.
 */
#include "commands.h"

#include "json.h"

#include "dxf/operations.h"
#include "dxf/r12.h"
#include "dxf/reader.h"
#include "dxf/writer.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <new>

namespace cli {

namespace {

// A release pairs its name with its version code. version_code searches both columns of the table;
// release_name searches only the codes.
struct Release {
    std::string_view name, code;
};
// Codes in this table all have the same length, so comparing them as strings orders them like
// their digits; cmd_convert relies on this when it compares a target with dxf::R12.
constexpr std::array<Release, 12> releases{{{"R9", "AC1004"},
                                            {"R10", "AC1006"},
                                            {"R12", "AC1009"},
                                            {"R13", "AC1012"},
                                            {"R14", "AC1014"},
                                            {"R2000", "AC1015"},
                                            {"R2004", "AC1018"},
                                            {"R2007", "AC1021"},
                                            {"R2010", "AC1024"},
                                            {"R2013", "AC1027"},
                                            {"R2018", "AC1032"},
                                            {"R2.6", "AC1002"}}};

// $INSUNITS values and their names.
constexpr std::array<std::string_view, 25> unit_names{
    "sans unité", "pouces",      "pieds",       "miles",       "millimètres",        "centimètres",    "mètres",
    "kilomètres", "micropouces", "mils",        "yards",       "ångströms",          "nanomètres",     "microns",
    "décimètres", "décamètres",  "hectomètres", "gigamètres",  "unités astronomiques", "années-lumière", "parsecs",
    "pieds US",   "pouces US",   "yards US",    "miles US"};

// Each command's lines of the usage text.
constexpr std::string_view info_usage =
    "  korvel-dxf info [--json] FICHIER\n"
    "      version, unités, calques, blocs, présentations et entités de l'espace objet par type\n";
constexpr std::string_view convert_usage =
    "  korvel-dxf convert ENTRÉE SORTIE [--dxf-version R12|R2000|R2004|R2007|R2010|R2013|R2018]\n"
    "      réécrit le dessin, dans sa propre version par défaut\n"
    "      (--version, l'ancienne écriture de --dxf-version, reste acceptée)\n";
constexpr std::string_view audit_usage =
    "  korvel-dxf audit FICHIER\n"
    "      les problèmes de structure du dessin, un par ligne\n";
constexpr std::string_view exit_codes = "Codes de sortie : 0 succès, 1 fichier illisible ou erreurs d'audit, 2 usage incorrect.\n";

// The three own commands come first, then the extra commands' lines, then the general lines and
// the exit codes.
std::string usage_text(std::span<const Command> more)
{
    std::string commands = std::string(info_usage) + std::string(convert_usage) + std::string(audit_usage);
    for (const Command& c : more) commands += c.usage;
    return "Utilisation :\n" + commands +
           "  korvel-dxf [COMMANDE] --help\n"
           "      cette aide, ou celle de la commande\n"
           "  korvel-dxf --version\n"
           "      la version du programme\n" +
           std::string(exit_codes);
}

// Reads a file; on failure reports it on one line and returns null.
std::unique_ptr<dxf::Drawing> load(const std::string& path, std::ostream& err,
                                   dxf::Structure structure = dxf::Structure::Complete)
{
    // Every kind of failure gives one line naming the path, passed through one_line so a
    // multi-line message stays on one line. A null return makes the caller exit with exit_failure.
    try {
        return dxf::read_file(path, {}, structure);
    } catch (const dxf::Error& e) {
        err << "korvel-dxf : impossible de lire « " << one_line(path) << " » : " << one_line(e.what()) << "\n";
    } catch (const std::bad_alloc&) {
        err << "korvel-dxf : impossible de lire « " << one_line(path) << " » : mémoire insuffisante\n";
    } catch (const std::exception& e) {
        err << "korvel-dxf : impossible de lire « " << one_line(path) << " » : " << one_line(e.what()) << "\n";
    }
    return nullptr;
}

int cmd_info(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // --json is a flag: false means it takes no value, so only its presence in options matters.
    Parsed p = parse(args, {{"--json", false}});
    if (!p.error.empty()) return usage_error(err, p.error);
    if (p.positional.size() != 1) return usage_error(err, "info attend un fichier");
    auto d = load(p.positional[0], err);
    if (!d) return exit_failure;
    const Summary s = summarize(*d);
    out << (p.options.count("--json") ? summary_json(s) + "\n" : summary_text(s));
    return exit_ok;
}

int cmd_convert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    (void)out;
    // "--version" was the first spelling, before the program had a version of its own to show.
    Parsed p = parse(args, {{"--dxf-version", true}, {"--version", true}});
    if (!p.error.empty()) return usage_error(err, p.error);
    if (p.positional.size() != 2) return usage_error(err, "convert attend un fichier d'entrée et un fichier de sortie");
    // try_emplace copies the old spelling only when --dxf-version is absent, so the new spelling
    // wins when both are given.
    if (p.options.count("--version")) p.options.try_emplace("--dxf-version", p.options["--version"]);
    std::optional<std::string_view> target;
    if (auto it = p.options.find("--dxf-version"); it != p.options.end()) {
        target = version_code(it->second);
        if (!target) return usage_error(err, "version inconnue « " + it->second + " »");
        // Targets older than R12 are refused by name. For example, --dxf-version R10 is found in
        // the table but stops here.
        if (*target < dxf::R12)
            return usage_error(err, "l'écriture en " + std::string(release_name(*target)) + " n'est pas prise en charge");
    }
    const auto d = load(p.positional[0], err);
    if (!d) return exit_failure;
    const dxf::Drawing& drawing = *d;
    const std::string own = drawing.version();
    // With no target asked, files at R12 or older are written as R12, and R13 or R14 as R2000.
    // Newer files leave target empty, and save then receives an empty version string.
    if (!target) {
        // R13 and R14 files are written as R2000, the oldest version written after R12.
        if (own <= dxf::R12)
            target = dxf::R12;
        else if (own < dxf::R2000)
            target = dxf::R2000;
    }
    // R12 goes through its own writer, save_r12. Every other target goes through save.
    const bool r12 = target && *target == dxf::R12;
    try {
        if (r12)
            dxf::save_r12(drawing, p.positional[1]);
        else
            dxf::save(drawing, p.positional[1], {std::string(target.value_or(std::string_view{})), {}});
    } catch (const std::exception& e) {
        err << "korvel-dxf : impossible d'écrire « " << one_line(p.positional[1]) << " » : " << one_line(e.what())
            << "\n";
        // A failed write is a failure of the file, exit 1, not a usage error.
        return exit_failure;
    }
    return exit_ok;
}

int cmd_audit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Parsed p = parse(args, {});
    if (!p.error.empty()) return usage_error(err, p.error);
    if (p.positional.size() != 1) return usage_error(err, "audit attend un fichier");
    // The file's own structure, before the reader completes it.
    const auto d = load(p.positional[0], err, dxf::Structure::AsRead);
    if (!d) return exit_failure;
    // Each issue goes to out, one line each; the counts go to err. Warnings alone still exit with
    // exit_ok, and only one error or more makes it exit_failure.
    const auto issues = dxf::audit(*d);
    std::size_t errors = 0;
    for (const auto& issue : issues) {
        out << (issue.error ? "erreur : " : "avertissement : ") << one_line(issue.text) << "\n";
        errors += issue.error ? 1 : 0;
    }
    if (issues.empty()) err << "Aucun problème de structure.\n";
    else err << errors << " erreur(s), " << issues.size() - errors << " avertissement(s).\n";
    return errors ? exit_failure : exit_ok;
}

// The space a block definition stands for, or none for a plain block. R12 files written by later
// programs keep their two spaces as blocks named with a dollar.
std::optional<std::string> layout_name(const dxf::Layout& l)
{
    // Layouts that are not blocks keep their own name. The dollar names are compared
    // case-insensitively, and $PAPER_SPACE keeps its suffix, so "$PAPER_SPACE0" becomes
    // "*Paper_Space0". Any other block gives nullopt and is counted as a plain block.
    const std::string& name = l.name();
    if (!l.is_block()) return name;
    if (dxf::iequals(name, "$MODEL_SPACE")) return "*Model_Space";
    if (name.size() >= 12 && dxf::iequals(std::string_view(name).substr(0, 12), "$PAPER_SPACE"))
        return "*Paper_Space" + name.substr(12);
    return std::nullopt;
}

}  // namespace

// Replaces each CR and LF with a space rather than removing it, so "a\r\nb" becomes "a  b" with
// two spaces.
std::string one_line(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c == '\n' || c == '\r') c = ' ';
    return r;
}

int usage_error(std::ostream& err, std::string_view message, std::span<const Command> more)
{
    err << "korvel-dxf : " << message << "\n" << usage_text(more);
    return exit_usage;
}

// args[0] is the command name and is skipped. Any word not starting with "--", a single dash
// included, is positional, and so is every word after "--". An option may carry its value as
// "--name=value", or take the following argument, even one starting with "--". known says which
// options take a value. A repeated option keeps its last value. The first error returns at once,
// with whatever was read before it.
Parsed parse(const std::vector<std::string>& args, const std::map<std::string, bool>& known)
{
    Parsed p;
    bool options_done = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_done || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            p.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        std::string name = a, value;
        const auto eq = a.find('=');
        const bool inline_value = eq != std::string::npos;
        if (inline_value) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        const auto it = known.find(name);
        if (it == known.end()) {
            p.error = "option inconnue « " + name + " »";
            return p;
        }
        if (it->second && !inline_value) {
            if (i + 1 >= args.size()) {
                p.error = "l'option « " + name + " » attend une valeur";
                return p;
            }
            value = args[++i];
        } else if (!it->second && inline_value) {
            p.error = "l'option « " + name + " » ne prend pas de valeur";
            return p;
        }
        p.options[name] = value;
    }
    return p;
}

// Matches either a release name or a code, in any case, and always returns the code: "r2000" and
// "ac1015" both give "AC1015".
std::optional<std::string_view> version_code(std::string_view name)
{
    for (const auto& r : releases)
        if (dxf::iequals(name, r.name) || dxf::iequals(name, r.code)) return r.code;
    return std::nullopt;
}

// Needs the exact code. It returns an empty view when the code is unknown, which summary_text and
// summary_json take to mean no release name.
std::string_view release_name(std::string_view code)
{
    for (const auto& r : releases)
        if (code == r.code) return r.name;
    return {};
}

// Units stay unset when the header has no $INSUNITS integer, and layers stay empty when there is
// no layer table. Layer names come from group 2 of each layer record.
Summary summarize(const dxf::Drawing& d)
{
    Summary s;
    s.version = d.version();
    s.units = d.header().get_int("$INSUNITS");
    if (const dxf::Table* layers = d.layers())
        for (const dxf::Entity* rec : layers->records())
            if (auto name = rec->get_str(2)) s.layers.emplace_back(*name);
    // Spaces are listed once each, in the order first met. Plain block names are listed as they
    // come, without removing duplicates.
    for (const auto& layout : d.blocks()) {
        const auto space = layout_name(*layout);
        if (!space) s.blocks.push_back(layout->name());
        else if (std::find(s.layouts.begin(), s.layouts.end(), *space) == s.layouts.end()) s.layouts.push_back(*space);
    }
    // A second pass counts the entities of every layout that is model space.
    for (const auto& layout : d.blocks()) {
        if (!layout->is_modelspace()) continue;
        for (const dxf::Entity* e : layout->entities()) {
            ++s.modelspace_count;
            ++s.modelspace_types[std::string(e->type())];
        }
    }
    return s;
}

std::string summary_json(const Summary& s)
{
    JsonWriter w;
    w.begin_object();
    w.key("version");
    w.value(s.version);
    w.key("release");
    // release and units are written as JSON null when unknown or absent, rather than left out, so
    // every key is always present.
    if (auto r = release_name(s.version); !r.empty()) w.value(r);
    else w.null();
    w.key("units");
    if (s.units) w.value(*s.units);
    else w.null();
    w.key("layers");
    w.begin_array();
    for (const auto& l : s.layers) w.value(l);
    w.end_array();
    // blocks and layouts are written by one loop over pointers to the two lists, so both arrays
    // have the same form.
    for (const auto& [key, names] : {std::pair{"blocks", &s.blocks}, std::pair{"layouts", &s.layouts}}) {
        w.key(key);
        w.begin_array();
        for (const auto& name : *names) w.value(name);
        w.end_array();
    }
    w.key("modelspace");
    w.begin_object();
    w.key("count");
    w.value(s.modelspace_count);
    w.key("types");
    w.begin_object();
    for (const auto& [type, n] : s.modelspace_types) {
        w.key(type);
        w.value(n);
    }
    w.end_object();
    w.end_object();
    w.end_object();
    return w.text();
}

std::string summary_text(const Summary& s)
{
    std::string t;
    t += "Version : " + s.version;
    if (auto r = release_name(s.version); !r.empty()) t += " (" + std::string(r) + ")";
    t += "\nUnités : ";
    // Values 0 to 24 index unit_names, so 4 prints as "4 (millimètres)". A negative or larger
    // value prints as the bare number.
    if (!s.units) t += "non précisées";
    else if (*s.units >= 0 && *s.units < static_cast<std::int64_t>(unit_names.size()))
        t += std::to_string(*s.units) + " (" + std::string(unit_names[static_cast<std::size_t>(*s.units)]) + ")";
    else t += std::to_string(*s.units);
    auto list = [&](std::string_view title, const std::vector<std::string>& names) {
        t += "\n" + std::string(title) + " (" + std::to_string(names.size()) + ")";
        t += names.empty() ? "" : " : ";
        for (std::size_t i = 0; i < names.size(); ++i) t += (i ? ", " : "") + names[i];
    };
    list("Calques", s.layers);
    list("Blocs", s.blocks);
    list("Présentations", s.layouts);
    t += "\nEspace objet : " + std::to_string(s.modelspace_count) + " entité(s)\n";
    for (const auto& [type, n] : s.modelspace_types) {
        std::string line = "  " + type;
        // Pads the type column to 16 characters, with at least one space. "  LINE" is padded to
        // 16, and a name already 16 or longer gets a single space.
        line.resize(std::max<std::size_t>(line.size() + 1, 16), ' ');
        t += line + std::to_string(n) + "\n";
    }
    return t;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::span<const Command> more)
{
    // An empty argument list, with no command at all, is a usage error.
    if (args.empty()) return usage_error(err, "commande manquante", more);
    const std::string& cmd = args[0];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        out << usage_text(more);
        return exit_ok;
    }
    if (cmd == "--version") {
        // --version answers only when it stands alone.
        if (args.size() > 1) return usage_error(err, "--version ne prend pas d'argument", more);
        out << "korvel-dxf " << KORVEL_VERSION << "\n";
        return exit_ok;
    }
    static constexpr Command own[] = {
        {"info", info_usage, cmd_info}, {"convert", convert_usage, cmd_convert}, {"audit", audit_usage, cmd_audit}};
    // The own commands come before the extra ones, so an extra command with the same name as an
    // own command is never reached.
    std::vector<Command> commands(std::begin(own), std::end(own));
    commands.insert(commands.end(), more.begin(), more.end());
    for (const Command& c : commands) {
        if (cmd != c.name) continue;
        // A help asked anywhere among the command's options; after "--" it is a file's name.
        for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i)
            if (args[i] == "--help" || args[i] == "-h") {
                out << "Utilisation :\n" << c.usage << exit_codes;
                return exit_ok;
            }
        try {
            // An exception that escapes a command ends with exit_failure and one line on err.
            return c.run(args, out, err);
        } catch (const std::exception& e) {
            err << "korvel-dxf : erreur inattendue : " << one_line(e.what()) << "\n";
            return exit_failure;
        }
    }
    // A name that matches no command is a usage error, followed by the full usage text.
    return usage_error(err, "commande inconnue « " + cmd + " »", more);
}

}  // namespace cli
