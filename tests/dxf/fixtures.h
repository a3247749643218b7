// Small DXF fixtures for the reader tests, and the independent checker (ezdxf) when present.
#pragma once

#include "dxf/drawing.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>

namespace fixtures {

// A drawing with nothing but a model space that has a block record, for building entities by hand.
inline std::unique_ptr<dxf::Drawing> make_drawing()
{
    auto d = std::make_unique<dxf::Drawing>();
    dxf::Layout& msp = d->modelspace();
    msp.block_record = d->new_entity("BLOCK_RECORD");
    d->reindex_layouts();
    return d;
}

// "0|SECTION|2|ENTITIES|..." with each '|' turned into a line end.
inline std::string lines(std::string_view text, std::string_view eol = "\n")
{
    std::string out;
    for (char c : text) {
        if (c == '|') out += eol;
        else out += c;
    }
    return out + std::string(eol);
}

// A whole file around an ENTITIES section body, with an optional header body.
inline std::string file(std::string_view entities, std::string_view header = {})
{
    std::string out;
    if (!header.empty()) out += "0|SECTION|2|HEADER|" + std::string(header) + "|0|ENDSEC|";
    out += "0|SECTION|2|ENTITIES|" + std::string(entities) + "|0|ENDSEC|0|EOF";
    return lines(out);
}

inline const char* python() { return "/usr/bin/python3"; }

inline bool have_ezdxf()
{
    static const bool ok = [] {
        QProcess p;
        p.start(python(), {"-c", "import ezdxf"});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return ok;
}

// Runs a Python script in `dir`; returns its error output when it fails, empty on success.
inline QString run_python(const QString& script, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(python(), {"-c", script});
    if (!p.waitForFinished(120000)) return "python ne s'est pas terminé";
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    return {};
}

}  // namespace fixtures
