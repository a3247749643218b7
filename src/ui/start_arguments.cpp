/*
 * Turns the program's argument list into a StartArguments. Qt's own options are stripped first by
 * without_qt_options. QCommandLineParser then reads -h/--help and -v/--version and leaves the rest
 * as files to open. A parse failure fills only the error, naming the argument the user typed, and
 * start_usage gives the matching usage text.
 */
#include "start_arguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <iterator>

namespace korvel {

namespace {

struct QtOption {
    const char* name;
    bool takes_value;
};
// The options Qt's application object takes out of the command line (with one dash or two).
constexpr QtOption QT_OPTIONS[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true}, {"qwindowtitle", true}, {"title", true},
    {"qwindowicon", true}, {"icon", true}, {"display", true}, {"name", true},
    {"style", true}, {"stylesheet", true}, {"session", true}, {"qmljsdebugger", true},
    {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
};

// The arguments without Qt's own options, which the application object reads; the files after
// "--" are left as they are.
QStringList without_qt_options(const QStringList& arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // The "--" marker is passed on together with everything after it, so the parser still sees
        // it and treats what follows as files.
        if (a == "--") {
            kept += arguments.mid(i);
            break;
        }
        // One or two leading dashes are stripped. An argument without a dash gets an empty name,
        // which matches no Qt option, so the argument is kept.
        const QString bare = a.startsWith("--") ? a.mid(2) : a.startsWith('-') ? a.mid(1) : QString();
        const QString name = bare.section('=', 0, 0);
        const auto it = std::find_if(std::begin(QT_OPTIONS), std::end(QT_OPTIONS),
                                     [&](const QtOption& o) { return i > 0 && name == QLatin1String(o.name); });
        // A matched option is dropped. One that takes a value written without "=" also drops the
        // next argument, so "-style fusion" loses two words while "-style=fusion" loses one.
        if (it == std::end(QT_OPTIONS)) kept << a;
        else if (it->takes_value && !bare.contains('=')) ++i;
    }
    return kept;
}

}  // namespace

StartArguments parse_start_arguments(const QStringList& given)
{
    const QStringList arguments = without_qt_options(given);
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{"h", "help"}), version(QStringList{"v", "version"});
    parser.addOption(help);
    parser.addOption(version);
    StartArguments result;
    // Parsing fails on any dash argument before "--" other than the four accepted spellings, for
    // example "-plan.dxf".
    if (!parser.parse(arguments)) {
        // Named as the user typed it: "-plan.dxf" rather than its first letter.
        const QStringList spelled{"-h", "--help", "-v", "--version"};
        QString culprit = parser.errorText();
        // The parser's error text is replaced by the first argument after the program name that
        // starts with a dash, is not "-" alone and is not an accepted spelling. The search stops
        // at "--", since nothing after it is an option.
        for (const QString& a : arguments.mid(1)) {
            if (a == "--") break;
            if (a.startsWith('-') && a != "-" && !spelled.contains(a)) {
                culprit = a;
                break;
            }
        }
        result.error = QString::fromUtf8("argument non compris « %1 »").arg(culprit);
        return result;
    }
    result.help = parser.isSet(help);
    result.version = parser.isSet(version);
    // What remains after the options, including names after "--" that start with "-".
    result.files = parser.positionalArguments();
    return result;
}

QString start_usage()
{
    return QString::fromUtf8(
        "Utilisation : korvel [-h | -v] [--] [FICHIER.dxf...]\n"
        "  Ouvre les dessins nommés : le premier dans cette fenêtre, chacun des autres dans une\n"
        "  fenêtre de plus.\n"
        "  -h, --help      cette aide\n"
        "  -v, --version   la version du programme\n"
        "  --              ce qui suit n'est que des noms de fichiers (même commençant par « - »)\n"
        "  Les options de Qt (-platform, -style...) sont aussi acceptées.\n");
}

}  // namespace korvel
