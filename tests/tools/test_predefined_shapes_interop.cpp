// The twelve shapes placed by the tool at different zooms, one of them then stretched and turned,
// saved in R2018 and R12 and read by ezdxf: no audit error, each reference with its block, point,
// scales and rotation as set, and each shape's block as the program made it.
#include "core/document.h"
#include "core/edit_commands.h"
#include "core/shapes.h"
#include "core/support_env.h"
#include "support_context.h"
#include "tools/shape_tool.h"

#include "dxf/entities.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_predefined_shapes_interop {

using namespace korvel;
using namespace korvel::test;

namespace {

// The references in model-space order; each shape block's entities, polylines of either kind as
// their closed flag and (x, y, bulge) vertices.
const char* const READ = R"(import sys, json
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
out = {'errors': [str(e.message) for e in auditor.errors], 'inserts': [], 'blocks': {}}
for e in doc.modelspace().query('INSERT'):
    out['inserts'].append([e.dxf.name, e.dxf.insert.x, e.dxf.insert.y, e.dxf.xscale, e.dxf.yscale, e.dxf.rotation])
for block in doc.blocks:
    if not block.name.startswith('SHAPE_'):
        continue
    content = []
    for e in block:
        t = e.dxftype()
        if t == 'LINE':
            content.append([t, e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y])
        elif t == 'CIRCLE':
            content.append([t, e.dxf.center.x, e.dxf.center.y, e.dxf.radius])
        elif t == 'LWPOLYLINE':
            content.append(['POLY', e.closed] + [[x, y, b] for x, y, b in e.get_points('xyb')])
        elif t == 'POLYLINE':
            content.append(['POLY', e.is_closed] + [[v.dxf.location.x, v.dxf.location.y, v.dxf.bulge] for v in e.vertices])
        else:
            content.append([t])
    out['blocks'][block.name] = content
print(json.dumps(out))
)";

// The block's entities as the script describes them.
QJsonArray described(const dxf::Layout& block)
{
    // Builds the same JSON list the READ script prints for one block, from the program's own
    // block, so ezdxf's reading can be compared entry by entry. A LINE takes its ends from group
    // codes 10 and 11, a CIRCLE its centre from 10 and its radius from 40, and any other entity is
    // described as a polyline.
    QJsonArray out;
    for (const dxf::Entity* e : block.entities()) {
        if (e->type() == "LINE") {
            const dxf::Vec3 a = *e->get_point(10), b = *e->get_point(11);
            out.append(QJsonArray{"LINE", a.x, a.y, b.x, b.y});
        } else if (e->type() == "CIRCLE") {
            const dxf::Vec3 c = *e->get_point(10);
            out.append(QJsonArray{"CIRCLE", c.x, c.y, *e->get_real(40)});
        } else {
            // The script gives LWPOLYLINE and POLYLINE the same 'POLY' form, so one expected list
            // serves both written versions whichever polyline kind the file holds.
            QJsonArray poly{"POLY", dxf::is_closed(*e)};
            for (const dxf::LwVertex& v : dxf::lwpolyline_vertices(*e)) poly.append(QJsonArray{v.x, v.y, v.bulge});
            out.append(poly);
        }
    }
    return out;
}

QString compact(const QJsonValue& v)
{
    // QJsonDocument only takes an array or an object, so a lone value is wrapped in an array
    // first; the text only feeds failure messages.
    return QString::fromUtf8(QJsonDocument(v.isArray() ? v.toArray() : QJsonArray{v}).toJson(QJsonDocument::Compact));
}

}  // namespace

class TestPredefinedShapesInterop : public QObject {
    Q_OBJECT

    Document doc;
    // Shared by every test function: initTestCase fills this document once, and each version row
    // then writes and reads the same drawing.
    RecordingContext context{&doc};
    // One row per shape in SHAPE_TYPES order, laid out like the script's insert rows: name, x, y,
    // xscale, yscale, rotation.
    QJsonArray expected_inserts;

private slots:
    void initTestCase()
    {
        use_private_settings();
        ShapeTool tool(&context);
        int i = 0;
        for (const ShapeType& type : SHAPE_TYPES) {
            // Each shape is placed at zoom 1 + i, and the expected scale is 100 / zoom. For
            // example, i = 3 gives zoom 4 and scale 25 on both axes.
            context.scale = 1.0 + i;
            tool.set_shape_type(QString::fromUtf8(type.name));
            tool.activate();
            // The insertion point expected is this click point (200·i, 50).
            tool.mousePressEvent(press({200.0 * i, 50}));
            // The block name is SHAPE_ followed by the upper-cased type name, and the same name is
            // looked up in the blocks check.
            expected_inserts.append(QJsonArray{"SHAPE_" + QString::fromUtf8(type.name).toUpper(), 200.0 * i, 50.0,
                                               100 / (1.0 + i), 100 / (1.0 + i), 0.0});
            ++i;
        }
        // The last one stretched along x and turned, as its handles would leave it.
        dxf::Entity* turned = doc.modelspace().entities().back();
        QCOMPARE(turned->type(), std::string_view("INSERT"));
        // The x scale goes from the placed 100/12 to 25 and the rotation from 0 to 30, each
        // through the history as a command.
        context.add_command(std::make_unique<ModifyEntityGeometryCommand>(&doc, turned, "xscale", 100 / 12.0, 25.0));
        context.add_command(std::make_unique<ModifyEntityGeometryCommand>(&doc, turned, "rotation", 0.0, 30.0));
        // last() returns a copy of the row, so the edited copy has to be written back. Indices 3
        // and 5 are xscale and rotation, and yscale keeps 100/12.
        QJsonArray last = expected_inserts.last().toArray();
        last[3] = 25.0;
        last[5] = 30.0;
        expected_inserts[expected_inserts.size() - 1] = last;
    }

    void ezdxf_reads_them_data()
    {

        // Supplies the version rows that ezdxf_reads_them fetches as "version".
        test::add_written_versions();
    }

    void ezdxf_reads_them()
    {
        QFETCH(QString, version);
        // An empty script serves as a probe, so the test is skipped rather than failed when
        // python3 or ezdxf is missing.
        if (!run_ezdxf("", {})) QSKIP("python3 avec ezdxf indisponible");
        QString output;
        QJsonObject seen;
        // On failure the script's output is shown as the message.
        QVERIFY2(ezdxf_reads(doc, version, READ, &seen, &output), qPrintable(output));
        QCOMPARE(seen["errors"].toArray(), QJsonArray());
        const QJsonArray inserts = seen["inserts"].toArray();
        // Model-space order follows placement order, so index i lines up with expected_inserts[i].
        QCOMPARE(inserts.size(), 12);
        for (int i = 0; i < 12; ++i)
            QVERIFY2(same_json(inserts[i], expected_inserts[i]), qPrintable(compact(inserts[i])));
        const QJsonObject blocks = seen["blocks"].toObject();
        // The script keeps only blocks named SHAPE_, so a count of 12 means one block per shape
        // type and no others.
        QCOMPARE(blocks.size(), 12);
        for (const ShapeType& type : SHAPE_TYPES) {
            const QString name = "SHAPE_" + QString::fromUtf8(type.name).toUpper();
            // The expectation is taken from the program's own block rather than written out, so
            // any change to a shape's geometry is still checked through the round trip.
            const QJsonArray expected = described(*doc.dxf_doc().block(name.toStdString()));
            QVERIFY2(same_json(blocks[name], expected), qPrintable(name + " " + compact(blocks[name])));
        }
    }
};

KORVEL_TEST_GUILESS_MAIN(TestPredefinedShapesInterop)

}  // namespace test_predefined_shapes_interop

#include "test_predefined_shapes_interop.moc"
