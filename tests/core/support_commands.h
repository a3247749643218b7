// A command made for a document and the entities it acts on: the tests of several command
// families keep them in their data tables. Declared once for all, as a type known to Qt's
// meta-types can be declared only once in a program.
#pragma once

#include "core/history.h"

#include <QMetaType>

#include <functional>
#include <memory>
#include <vector>

namespace dxf { class Entity; }

namespace korvel::test {
using MakeCommand = std::function<std::unique_ptr<Command>(Document&, const std::vector<dxf::Entity*>&)>;
}

Q_DECLARE_METATYPE(korvel::test::MakeCommand)
