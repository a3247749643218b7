/*
 * The export runs inside korvel-dxf-export. It checks every option before Qt starts, so a wrong
 * usage costs no Qt start-up. It then brings up a QApplication, on the offscreen platform unless
 * one is set, and loads the drawing into a Document shown by a light-themed Canvas. export_page
 * writes the page from a PageSetup filled from the options, with the optional area given to the
 * canvas as its print area. Usage faults return exit_usage with the export's usage text; a failed
 * load or write prints one line on err and returns exit_failure.
 */
#include "export_command.h"

#include "core/document.h"
#include "view/canvas.h"
#include "view/exporter.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <new>

namespace cli {

namespace {

// Qt's own notes about the environment (no runtime folder, no window system) are not the
// user's business on a command line; the program's own messages and Qt's errors are.
void console_messages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A message is the program's own when its logging category starts with "korvel"; a message
    // with no category counts as Qt's.
    const bool own = context.category && std::string_view(context.category).starts_with("korvel");
    // Qt's debug, info and warning messages are dropped; only its critical and fatal ones reach
    // stderr.
    if (!own && type != QtCriticalMsg && type != QtFatalMsg) return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// The explicit size keeps the whole string, embedded zero bytes included.
QString text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Four numbers separated by commas, spaces around each allowed: "10, 20, 0, 5" gives corners
// (10,20) and (0,5), normalized to x 0..10 and y 5..20.
std::optional<QRectF> parse_area(const std::string& value)
{
    const QStringList parts = text(value).split(',');
    // "1,2,3" or "1,2,3,4,5" are refused here.
    if (parts.size() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        // Refuses text that is not a number, and infinities or NaN.
        if (!ok || !std::isfinite(v[i])) return std::nullopt;
    }
    // Normalizing makes the order of the two corners irrelevant.
    const QRectF r = QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])).normalized();
    // A zero width or height, as in "0,0,0,5", is refused.
    if (!(r.width() > 0) || !(r.height() > 0)) return std::nullopt;
    return r;
}

// `out` stays unused: the result goes to the output file and every message goes to `err`.
int run_export(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    (void)out;
    // The flag says whether the option takes a value; --landscape and --portrait are bare
    // switches.
    const Parsed p = parse(args, {{"--page", true},
                                  {"--landscape", false},
                                  {"--portrait", false},
                                  {"--scale", true},
                                  {"--area", true},
                                  {"--title", true},
                                  {"--author", true},
                                  {"--index", true},
                                  {"--date", true}});
    // Only this command is given to usage_error, so a refusal shows the export's usage lines
    // alone.
    const Command self[] = {export_command};
    auto refuse = [&](const std::string& message) { return usage_error(err, message, self); };
    if (!p.error.empty()) return refuse(p.error);
    if (p.positional.size() != 2) return refuse("export attend un dessin et un fichier de sortie");
    // A pointer to the option's value, or nullptr when it was not given; for a switch only the
    // presence matters.
    const auto option = [&](const char* name) -> const std::string* {
        const auto it = p.options.find(name);
        return it == p.options.end() ? nullptr : &it->second;
    };
    const std::string& drawing = p.positional[0];
    const QString output = text(p.positional[1]);
    // An unknown type is reported by its suffix, or by the whole output name when it has no
    // suffix.
    const auto type = korvel::file_type_of(output);
    if (!type) {
        const QString suffix = QFileInfo(output).suffix();
        return refuse("format de sortie inconnu « " + (suffix.isEmpty() ? p.positional[1] : suffix.toStdString()) +
                      " » : pdf, png, jpg ou svg attendu");
    }
    korvel::PageSetup setup;
    if (const std::string* name = option("--page")) {
        setup.format = korvel::page::find_format(text(*name));
        if (!setup.format) return refuse("format de page inconnu « " + *name + " » : A0 à A5 attendu");
    }
    // Giving neither switch, or --landscape alone, leaves the PageSetup's own orientation.
    if (option("--landscape") && option("--portrait")) return refuse("--landscape et --portrait s'excluent");
    if (option("--portrait")) setup.orientation = korvel::page::Orientation::Portrait;
    if (const std::string* scale = option("--scale")) {
        const auto n = korvel::page::parse_scale(text(*scale));
        if (!n) return refuse("échelle invalide « " + *scale + " » : 1:N attendu, N entier de 1 à 1000000");
        setup.scale = *n;
    }
    std::optional<QRectF> area;
    if (const std::string* value = option("--area")) {
        area = parse_area(*value);
        if (!area) return refuse("zone invalide « " + *value + " » : X0,Y0,X1,Y1 attendu, d'aire non nulle");
    }
    // Any one field adds the title block; the fields not given keep the defaults made from the
    // drawing's path.
    if (option("--title") || option("--author") || option("--index") || option("--date")) {
        korvel::TitleBlock fields = korvel::default_title_block(text(drawing));
        // Each pair ties an option to the field its value overwrites.
        for (auto [name, field] : {std::pair{"--title", &fields.title}, std::pair{"--author", &fields.author},
                                   std::pair{"--index", &fields.index}, std::pair{"--date", &fields.date}})
            if (const std::string* value = option(name)) *field = text(*value);
        setup.title_block = fields;
    }

    // Qt starts only now, without a window system unless one was asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before QApplication so that Qt's start-up notes already go through the filter.
    qInstallMessageHandler(console_messages);
    // QApplication keeps a reference to argc and to argv, so both live as long as `app`; argv
    // holds a writable name and ends with a null pointer.
    int argc = 1;
    char name[] = "korvel-dxf";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    korvel::Document document;
    korvel::Canvas canvas(&document);
    canvas.set_theme("light");
    try {
        document.load_dxf(text(drawing));
    } catch (const std::bad_alloc&) {
        err << "korvel-dxf : impossible de lire « " << one_line(drawing) << " » : mémoire insuffisante\n";
        return exit_failure;
    } catch (const std::exception& e) {
        err << "korvel-dxf : impossible de lire « " << one_line(drawing) << " » : " << one_line(e.what()) << "\n";
        return exit_failure;
    }
    if (area) canvas.set_print_area(area);
    // export_page returns an error text on failure and nothing on success.
    if (const auto failed = korvel::export_page(canvas, output, *type, setup)) {
        err << "korvel-dxf : impossible d'écrire « " << one_line(p.positional[1])
            << " » : " << one_line(failed->toStdString()) << "\n";
        return exit_failure;
    }
    return exit_ok;
}

}  // namespace

const Command export_command{"export", export_usage, run_export};

}  // namespace cli
