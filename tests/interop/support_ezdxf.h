// ezdxf (Debian's python3-ezdxf) as an independent reader of our files, and a sample drawing.
#pragma once

#include "dxf/drawing.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace interop {

// Empty when /usr/bin/python3 can import ezdxf, otherwise why it cannot.
QString ezdxf_missing();
// What ezdxf sees in each file (see ezdxf_probe.py), in the order of `files`; an empty array
// when the probe itself failed (the reason goes to `error`).
QJsonArray ezdxf_probe(const QStringList& files, QString* error);
// Runs one of the python scripts of tests/interop with `args`; returns stdout.
QString ezdxf_script(const QString& name, const QStringList& args, QString* error);
// Runs a python snippet with ezdxf imported and the arguments in sys.argv[1:]; returns stdout.
QString ezdxf_run(const QString& code, const QStringList& args, QString* error);

// Handles of the sample's entities, to compare with what the reader sees.
struct Sample {
    dxf::Handle line = 0, circle = 0, group = 0, xrecord = 0;
};
// Fills a drawing made by new_drawing with one entity of each common kind (built from tags),
// a layer, a block with an INSERT, extended data under an APPID, an XRECORD and a GROUP.
Sample build_sample(dxf::Drawing& d);

// Fills a new drawing through the creation functions of entities.h, one entity of each kind.
void build_api_sample(dxf::Drawing& d);
// The types build_api_sample puts in model space, in order.
QStringList api_sample_types();

// The entities of a layout as ezdxf listed them.
QJsonArray layout_entities(const QJsonObject& probe, const QString& layout);
QJsonObject find_handle(const QJsonArray& list, dxf::Handle h);

}  // namespace interop
