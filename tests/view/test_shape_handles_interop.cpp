// Predefined shapes stretched, turned and mirrored by their handles on the canvas, saved in R2018
// and R12, read by ezdxf: no audit error, each reference's scales and rotation as the handles set
// them, its block once.
#include "core/document.h"
#include "core/support_env.h"
#include "tools/selection_tool.h"
#include "view/support_scene.h"
#include "view/transform_overlay.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_shape_handles_interop {

using namespace korvel;

namespace {

// Run by ezdxf on the saved file. After an audit it prints one JSON object with: the audit's
// messages; each INSERT's block name, insertion point, X and Y scales and rotation rounded to six
// places; each entity of SHAPE_RECTANGLE with its vertex count for polylines and 0 for others; and
// every block name that starts with SHAPE_ in any case. Adding 0.0 turns -0.0 into 0.0, so a
// rounded zero compares equal to the expected 0.0.
const char* const READ_BACK = R"(import sys, json
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
r = lambda v: round(v, 6) + 0.0
inserts = [[e.dxf.name, r(e.dxf.insert.x), r(e.dxf.insert.y), r(e.dxf.xscale), r(e.dxf.yscale), r(e.dxf.rotation)]
           for e in doc.modelspace() if e.dxftype() == 'INSERT']
block = [[e.dxftype(), len(e) if e.dxftype() in ('LWPOLYLINE', 'POLYLINE') else 0]
         for e in doc.blocks.get('SHAPE_RECTANGLE')]
names = [b.name for b in doc.blocks if b.name.upper().startswith('SHAPE_')]
print(json.dumps({'errors': [str(e.message) for e in auditor.errors], 'inserts': inserts, 'block': block, 'names': names}))
)";

// Rounds as the script does, so an expected value such as 60.0 matches what ezdxf prints.
double r6(double v) { return std::round(v * 1e6) / 1e6 + 0.0; }

}  // namespace

class TestShapeHandlesInterop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::use_private_settings();
        // An empty script only checks that python3 can load ezdxf; without it every row is
        // skipped.
        if (!test::run_ezdxf("", {})) QSKIP("python3 avec ezdxf indisponible");
    }

    void stretched_and_turned_shapes_read_in_ezdxf_data()
    {

        test::add_written_versions();
    }
    void stretched_and_turned_shapes_read_in_ezdxf()
    {
        QFETCH(QString, version);
        CanvasScene s;
        SelectionTool tool(&s.canvas);
        s.canvas.set_tool(&tool);
        tool.activate();
        // A 2 by 1 rectangle centred on the block's origin, so a reference's corner sits half its
        // X scale across and half its Y scale up from the insertion point.
        dxf::Layout& block = dxf::new_block(s.doc.dxf_doc(), "SHAPE_RECTANGLE");
        dxf::add_lwpolyline(block, {{-1, -0.5}, {1, -0.5}, {1, 0.5}, {-1, 0.5}}, true);
        dxf::Entity* plain = s.add(s.doc.add_blockref("SHAPE_RECTANGLE", {10, 10}));
        dxf::Entity* mirrored = s.add(s.doc.add_blockref("SHAPE_RECTANGLE", {-20, 5}));
        // Group code 41 is the reference's X scale; -1.5 mirrors it across its Y axis before any
        // handle is used.
        mirrored->set_real(41, -1.5, "AcDbBlockReference");
        emit s.doc.entity_modified(mirrored);

        // Stretched by a corner, then turned by the round handle; the mirrored one stretched.
        auto drag = [&](dxf::Entity* ref, const QString& handle, QPointF to) {
            s.canvas.scene->clearSelection();
            s.item(ref)->setSelected(true);
            auto* overlay = dynamic_cast<TransformOverlay*>(s.canvas.current_transform_overlay);
            QVERIFY(overlay);
            overlay->start_drag(handle, {});
            overlay->do_drag(to);
            overlay->end_drag();
        };
        // Corner (1, 0.5) goes from (11, 10.5) to (13, 12) while the insertion point (10, 10)
        // stays: X scale (13 - 10) / 1 = 3, Y scale (12 - 10) / 0.5 = 4.
        drag(plain, "p2", {13, 12});
        // (10 - √3, 11) lies at 150 degrees from (10, 10); the reference is expected to end at 60
        // degrees with its scales of 3 and 4 unchanged.
        drag(plain, "rotate", {10 - std::sqrt(3.0), 11});
        // X scale (-23 + 20) / 1 = -3, so the mirror is kept; Y scale (7 - 5) / 0.5 = 4.
        drag(mirrored, "p2", {-23, 7});
        QCOMPARE(s.doc.history().undo_label(), QString("Action"));

        QJsonObject seen;
        QString output;
        QVERIFY2(test::ezdxf_reads(s.doc, version, READ_BACK, &seen, &output), qPrintable(output));
        QCOMPARE(seen["errors"].toArray(), QJsonArray());
        const QJsonArray expected{QJsonArray{"SHAPE_RECTANGLE", 10.0, 10.0, 3.0, 4.0, r6(60.0)},
                                  QJsonArray{"SHAPE_RECTANGLE", -20.0, 5.0, -3.0, 4.0, 0.0}};
        QCOMPARE(seen["inserts"].toArray(), expected);
        // The handles leave the block as it was, one closed polyline of four vertices, and add no
        // other SHAPE_ block.
        QCOMPARE(seen["block"].toArray().size(), 1);
        QCOMPARE(seen["block"].toArray().at(0).toArray().at(1).toInt(), 4);
        QCOMPARE(seen["names"].toArray(), QJsonArray{"SHAPE_RECTANGLE"});
    }
};

KORVEL_TEST_MAIN(TestShapeHandlesInterop)

}  // namespace test_shape_handles_interop

#include "test_shape_handles_interop.moc"
