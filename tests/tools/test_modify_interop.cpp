// A wall offset to its thickness, corners filleted and chamfered, a room scaled, a window
// arrayed along a wall and a corner stretched, all by the tools, saved in R2018 and R12 and read
// by ezdxf: no audit error and the geometry the tools made.
#include "core/document.h"
#include "core/support_env.h"
#include "support_context.h"
#include "tools/corner_tools.h"
#include "tools/offset_tool.h"
#include "tools/transform_tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_modify_interop {

using namespace korvel;
using namespace korvel::test;

namespace {

// Every entity as its type and numbers, in model-space order (the order they were made in); polylines of either
// kind as their (x, y, bulge) vertices.
const char* const READ = R"(import sys, json
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
out = {'errors': [str(e.message) for e in auditor.errors], 'entities': []}
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'LINE':
        out['entities'].append([t, e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y])
    elif t == 'ARC':
        out['entities'].append([t, e.dxf.center.x, e.dxf.center.y, e.dxf.radius, e.dxf.start_angle % 360, e.dxf.end_angle % 360])
    elif t == 'CIRCLE':
        out['entities'].append([t, e.dxf.center.x, e.dxf.center.y, e.dxf.radius])
    elif t == 'LWPOLYLINE':
        out['entities'].append(['POLY', e.closed] + [[x, y, b] for x, y, b in e.get_points('xyb')])
    elif t == 'POLYLINE':
        out['entities'].append(['POLY', e.is_closed] + [[v.dxf.location.x, v.dxf.location.y, v.dxf.bulge] for v in e.vertices])
print(json.dumps(out))
)";

QJsonArray poly(bool closed, std::initializer_list<std::array<double, 3>> vertices)
{
    QJsonArray out{"POLY", closed};
    for (const auto& v : vertices) out.append(QJsonArray{v[0], v[1], v[2]});
    return out;
}

}  // namespace

class TestModifyInterop : public QObject {
    Q_OBJECT

    Document doc;
    RecordingContext context{&doc};
    QJsonArray expected;

private slots:
    void initTestCase()
    {
        use_private_settings();
        // A wall along a rounded corner, offset to its thickness of 0.2.
        context.pickable[{0, 0.5}] = doc.add_lwpolyline({{0, 0, 0}, {10, 0, 1}, {10, 4, 0}, {0, 4, 0}}, false,
                                                         VertexForm::XYB);
        OffsetTool offset(&context);
        offset.activate();
        QVERIFY(offset.handle_command("0,2"));
        offset.mousePressEvent(press({0, 0.5}));
        offset.mousePressEvent(press({5, -1}));
        // Two corners: one filleted, one chamfered.
        context.pickable[{25, 0}] = doc.add_line({20, 0}, {30, 0});
        context.pickable[{20, 5}] = doc.add_line({20, 0}, {20, 10});
        context.pickable[{45, 0}] = doc.add_line({40, 0}, {50, 0});
        context.pickable[{40, 5}] = doc.add_line({40, 0}, {40, 10});
        FilletTool fillet(&context);
        fillet.activate();
        QVERIFY(fillet.handle_command("2"));
        fillet.mousePressEvent(press({25, 0}));
        fillet.mousePressEvent(press({20, 5}));
        ChamferTool chamfer(&context);
        chamfer.activate();
        QVERIFY(chamfer.handle_command("3"));
        chamfer.mousePressEvent(press({45, 0}));
        chamfer.mousePressEvent(press({40, 5}));
        // A room scaled twice about its corner, its corner then stretched.
        dxf::Entity* room = doc.add_lwpolyline({{60, 0}, {64, 0}, {64, 3}, {60, 3}}, true);
        context.selection = {room};
        ScaleTool scale(&context);
        scale.activate();
        scale.mousePressEvent(press({60, 0}));
        QVERIFY(scale.handle_command("2"));
        StretchTool stretch(&context);
        stretch.activate();
        stretch.mousePressEvent(press({67, 5}));
        stretch.mousePressEvent(press({69, 7}));
        stretch.mousePressEvent(press({68, 6}));
        stretch.mousePressEvent(press({69, 6}));
        // A window symbol arrayed along a wall.
        context.selection = {doc.add_circle({0, 20}, 0.5)};
        ArrayTool array(&context);
        ArrayParameters p;
        p.rows = 1;
        p.columns = 3;
        p.dx = 2.5;
        array.ask_parameters = [p] { return p; };
        array.activate();

        expected = {
            poly(false, {{0, 0, 0}, {10, 0, 1}, {10, 4, 0}, {0, 4, 0}}),
            poly(false, {{0, -0.2, 0}, {10, -0.2, 1}, {10, 4.2, 0}, {0, 4.2, 0}}),
            QJsonArray{"LINE", 22, 0, 30, 0},
            QJsonArray{"LINE", 20, 2, 20, 10},
            QJsonArray{"LINE", 43, 0, 50, 0},
            QJsonArray{"LINE", 40, 3, 40, 10},
            QJsonArray{"ARC", 22, 2, 2, 180, 270},
            QJsonArray{"LINE", 43, 0, 40, 3},
            poly(true, {{60, 0, 0}, {68, 0, 0}, {69, 6, 0}, {60, 6, 0}}),
            QJsonArray{"CIRCLE", 0, 20, 0.5},
            QJsonArray{"CIRCLE", 2.5, 20, 0.5},
            QJsonArray{"CIRCLE", 5, 20, 0.5},
        };
        QCOMPARE(context.history.undo_stack.size(), std::size_t(6));
    }

    void ezdxf_reads_them_data()
    {

        test::add_written_versions();
    }
    void ezdxf_reads_them()
    {
        QFETCH(QString, version);
        if (!run_ezdxf("", {})) QSKIP("python3 avec ezdxf indisponible");
        QString output;
        QJsonObject seen;
        QVERIFY2(ezdxf_reads(doc, version, READ, &seen, &output), qPrintable(output));
        QCOMPARE(seen["errors"].toArray(), QJsonArray());
        const QJsonArray entities = seen["entities"].toArray();
        QCOMPARE(entities.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(same_json(entities[i], expected[i]),
                     qPrintable(QJsonDocument(entities[i].toArray()).toJson(QJsonDocument::Compact)));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestModifyInterop)

}  // namespace test_modify_interop

#include "test_modify_interop.moc"
