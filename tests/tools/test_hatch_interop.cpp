// Hatches made by clicks, saved in R2018 and R12 and read by ezdxf: no audit error; in R2018
// ezdxf finds our boundary paths, the outer one flagged external and the islands not, and the area
// they enclose is the room's; in R12, where a hatch is a block of pattern lines, the lines stay in
// the room and out of its pillar.
#include "core/document.h"
#include "core/region_fit.h"
#include "core/settings.h"
#include "core/support_drawing.h"
#include "core/support_env.h"
#include "support_context.h"
#include "tools/hatch_tool.h"

#include "dxf/entities.h"
#include "dxf/entity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <numbers>

namespace test_hatch_interop {

using namespace korvel;
using namespace korvel::test;

namespace {

const char* const PROBE = R"(import sys, json
import ezdxf.path
from ezdxf.math import area
out = {}
for name in sys.argv[1:]:
    doc = ezdxf.readfile(name)
    auditor = doc.audit()
    hatches = {}
    for h in doc.modelspace().query('HATCH'):
        paths = []
        for boundary, path in zip(h.paths, ezdxf.path.from_hatch(h)):
            paths.append({'flags': boundary.path_type_flags, 'area': area(path.flattening(0.0001))})
        hatches[h.dxf.handle] = paths
    blocks = []
    for insert in doc.modelspace().query('INSERT'):
        lines = doc.blocks[insert.dxf.name].query('LINE')
        blocks.append([[(l.dxf.start.x + l.dxf.end.x) / 2, (l.dxf.start.y + l.dxf.end.y) / 2] for l in lines])
    out[name] = {'version': doc.dxfversion, 'errors': [str(e.message) for e in auditor.errors],
                 'hatches': hatches, 'blocks': blocks}
print(json.dumps(out))
)";

// The area a hatch's paths enclose as we wrote them: the outer one less its islands.
double written_area(const dxf::Entity& hatch)
{
    double total = 0;
    const dxf::HatchData data = dxf::hatch_data(hatch);
    for (const dxf::HatchPath& path : data.paths) {
        region::BulgedContour c;
        for (const dxf::LwVertex& v : path.vertices) {
            c.points.emplace_back(v.x, v.y);
            c.bulges.push_back(v.bulge);
        }
        total += (path.flags & 1 ? 1 : -1) * region::bulged_area(c);
    }
    return total;
}

}  // namespace

class TestHatchInterop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { use_private_settings(); }

    void hatches_by_clicks_read_by_ezdxf()
    {
        if (!run_ezdxf("", {})) QSKIP("python3 avec ezdxf indisponible");
        Document doc;
        // A room of walls with a quarter round corner and a round pillar.
        doc.add_line({0, 0}, {400, 0});
        doc.add_line({400, 0}, {400, 300});
        doc.add_line({400, 300}, {100, 300});
        doc.add_arc({0, 300}, 100, 270, 0);
        doc.add_line({0, 200}, {0, -20});
        doc.add_circle({250, 150}, 30);
        // A room whose west wall is a curve through points.
        doc.add_line({500, 0}, {800, 0});
        doc.add_line({800, 0}, {800, 300});
        doc.add_line({800, 300}, {500, 300});
        doc.add_spline({{500, 300}, {460, 200}, {460, 100}, {500, 0}});

        RecordingContext context(&doc);
        HatchTool tool(&context);
        tool.activate();
        tool.mousePressEvent(press({50, 50}));
        tool.mousePressEvent(press({700, 150}));
        const auto hatches = entities_of(doc, "HATCH");
        QCOMPARE(hatches.size(), std::size_t(2));
        const double room = 400 * 300 - std::numbers::pi * 100 * 100 / 4 - std::numbers::pi * 30 * 30;
        QVERIFY(std::abs(written_area(*hatches[0]) - room) < 1e-6 * room);

        QTemporaryDir dir;
        const QString r2018 = dir.filePath("pieces_r2018.dxf"), r12 = dir.filePath("pieces_r12.dxf");
        doc.save_dxf(r2018, QString("R2018"));
        doc.save_dxf(r12, QString("R12"));
        QString output;
        QVERIFY2(run_ezdxf(PROBE, {r2018, r12}, &output), qPrintable(output));
        const QJsonObject seen = QJsonDocument::fromJson(output.toUtf8()).object();

        const QJsonObject modern = seen[r2018].toObject();
        QCOMPARE(modern["errors"].toArray(), QJsonArray());
        const QJsonObject found = modern["hatches"].toObject();
        QCOMPARE(found.size(), 2);
        for (const dxf::Entity* h : hatches) {
            const QJsonArray paths = found[QString::fromStdString(dxf::handle_to_string(h->handle()))].toArray();
            const dxf::HatchData ours = dxf::hatch_data(*h);
            QCOMPARE(paths.size(), int(ours.paths.size()));
            double area = 0;
            for (int i = 0; i < paths.size(); ++i) {
                const int flags = paths[i].toObject()["flags"].toInt();
                QCOMPARE(bool(flags & 1), i == 0);
                area += (i == 0 ? 1 : -1) * paths[i].toObject()["area"].toDouble();
            }
            QVERIFY2(std::abs(area - written_area(*h)) < 1e-3 * written_area(*h), qPrintable(QString::number(area)));
            if (h == hatches[0]) QVERIFY2(std::abs(area - room) < 1e-3 * room, qPrintable(QString::number(area)));
        }

        const QJsonObject old = seen[r12].toObject();
        QCOMPARE(old["errors"].toArray(), QJsonArray());
        QCOMPARE(old["version"].toString(), QString("AC1009"));
        const QJsonArray blocks = old["blocks"].toArray();
        QCOMPARE(blocks.size(), 2);
        const QJsonArray lines = blocks[0].toArray();
        QVERIFY(lines.size() > 10);
        for (const QJsonValue& v : lines) {
            const QPointF mid(v.toArray()[0].toDouble(), v.toArray()[1].toDouble());
            QVERIFY(QRectF(0, 0, 400, 300).contains(mid));
            QVERIFY(QLineF(mid, QPointF(250, 150)).length() >= 30 - 1e-6);
        }
    }
};

KORVEL_TEST_MAIN(TestHatchInterop)

}  // namespace test_hatch_interop

#include "test_hatch_interop.moc"
