// Hand-drawn traces saved in R2018, read by ezdxf: no audit error, LWPOLYLINEs carrying our
// extended data as we wrote it; saved again by ezdxf, they read back with the same raw trace and
// level.
#include "core/document.h"
#include "core/freehand.h"
#include "core/support_env.h"

#include "dxf/entities.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <map>

namespace test_freehand_interop {

using namespace korvel;
namespace fh = korvel::freehand;

namespace {

// A Python script run with our file and a destination path. It audits the drawing and records, for
// each LWPOLYLINE by handle, the vertex count, the closed flag and the KORVEL record. 1010 points
// become lists so JSON keeps them as arrays. It prints all this as JSON, then saves the drawing
// again.
const char* const READ_AND_RESAVE = R"(import sys, json
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
traces = {}
for e in doc.modelspace().query('LWPOLYLINE'):
    record = e.get_xdata('KORVEL') if e.has_xdata('KORVEL') else []
    xdata = [[code, list(value) if code == 1010 else value] for code, value in record]
    traces[e.dxf.handle] = {'vertices': len(e), 'closed': e.closed, 'xdata': xdata}
print(json.dumps({'errors': [str(e.message) for e in auditor.errors], 'appid': 'KORVEL' in doc.appids,
                  'traces': traces}))
doc.saveas(sys.argv[2])
)";

fh::Points scribble(std::size_t count, double phase)
{
    fh::Points points;
    for (std::size_t i = 0; i < count; ++i) {
        // t grows by 1/50 per point. The phase makes each trace a different curve, and ((i·31) mod
        // 7)·0.01 adds a small repeating jitter.
        const double t = static_cast<double>(i) / 50.0;
        points.emplace_back(10 * t + 3 * std::sin(t + phase), 5 * std::cos(2 * t) + 0.01 * ((i * 31) % 7));
    }
    return points;
}

}  // namespace

class TestFreehandInterop : public QObject {
    Q_OBJECT
private slots:
    void traces_survive_ezdxf()
    {
        // An empty script run fails when python3 or ezdxf cannot be found, and the test is then
        // skipped rather than failed.
        if (!test::run_ezdxf("", {})) QSKIP("python3 avec ezdxf indisponible");
        QTemporaryDir dir;
        const QString ours = dir.filePath("traces.dxf");
        const QString theirs = dir.filePath("traces_ezdxf.dxf");

        std::map<QString, fh::Trace> written;
        {
            Document doc;
            // The four traces use levels 0, 1, 5 and 10, with 300, 1000, 1700 and 2400 points
            // before reduction.
            const int levels[] = {0, 1, 5, 10};
            for (int i = 0; i < 4; ++i) {
                const fh::Points raw = fh::reduce_raw(scribble(300 + 700 * i, i));
                std::vector<std::vector<double>> xy;
                for (const QPointF& p : fh::smooth(raw, levels[i])) xy.push_back({p.x(), p.y()});
                dxf::Entity* e = doc.add_lwpolyline(xy);
                fh::store(*e, raw, levels[i]);
                // Traces are keyed by handle string, the same keys the script's JSON uses.
                written[QString::fromStdString(dxf::handle_to_string(e->handle()))] = {raw, levels[i]};
            }
            // The plain polyline must stay plain through both files.
            doc.add_lwpolyline({{0, 0}, {1, 1}});   // a plain polyline beside them
            doc.save_dxf(ours, QString("R2018"));
        }

        QString output;
        QVERIFY2(test::run_ezdxf(READ_AND_RESAVE, {ours, theirs}, &output), qPrintable(output));
        const QJsonObject seen = QJsonDocument::fromJson(output.toUtf8()).object();
        QCOMPARE(seen["errors"].toArray(), QJsonArray());
        QVERIFY(seen["appid"].toBool());
        const QJsonObject traces = seen["traces"].toObject();
        // Five entries: four traces and the plain polyline, whose record is empty.
        QCOMPARE(traces.size(), 5);
        for (const auto& [handle, trace] : written) {
            const QJsonObject t = traces[handle].toObject();
            QVERIFY(!t["closed"].toBool());
            QCOMPARE(t["vertices"].toInt(), int(fh::smooth(trace.raw, trace.level).size()));
            const QJsonArray xdata = t["xdata"].toArray();
            // The record is the FREEHAND string, then the level under 1070, then one 1010 point
            // per raw point with z at 0.
            QCOMPARE(xdata.size(), 2 + int(trace.raw.size()));
            QCOMPARE(xdata[0].toArray(), (QJsonArray{1000, "FREEHAND"}));
            QCOMPARE(xdata[1].toArray(), (QJsonArray{1070, trace.level}));
            for (std::size_t i = 0; i < trace.raw.size(); ++i) {
                const QJsonArray point = xdata[int(i) + 2].toArray();
                QCOMPARE(point[0].toInt(), 1010);
                QCOMPARE(point[1].toArray(), (QJsonArray{trace.raw[i].x(), trace.raw[i].y(), 0.0}));
            }
        }

        Document back;
        back.load_dxf(theirs);
        int found = 0;
        // Entities are matched by handle. Any entity not written as a trace must not read back as
        // one.
        for (const dxf::Entity* e : back.modelspace().entities()) {
            const auto it = written.find(QString::fromStdString(dxf::handle_to_string(e->handle())));
            if (it == written.end()) {
                QVERIFY(!fh::is_freehand(e));
                continue;
            }
            const auto trace = fh::read(e);
            QVERIFY(trace);
            QCOMPARE(trace->level, it->second.level);
            QCOMPARE(trace->raw, it->second.raw);
            ++found;
        }
        // All four traces must survive the resave by ezdxf.
        QCOMPARE(found, 4);
    }
};

KORVEL_TEST_GUILESS_MAIN(TestFreehandInterop)

}  // namespace test_freehand_interop

#include "test_freehand_interop.moc"
