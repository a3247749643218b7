// What the program is asked on its command line: its help, its version, or drawings to open.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

struct StartArguments {
    bool help = false;
    bool version = false;
    QStringList files;
    // What was not understood, as a French phrase; the program then says so and stops.
    std::optional<QString> error;
};

// `arguments` as the program receives them, its own name first; Qt's own options (-platform,
// -style...) are passed over, as the application object takes them.
StartArguments parse_start_arguments(const QStringList& arguments);
// The usage line and the options.
QString start_usage();

}  // namespace korvel
