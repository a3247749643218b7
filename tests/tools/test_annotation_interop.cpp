// Texts and dimensions made with the tools, saved in R2018, R2000 and R12 and read by ezdxf:
// no audit error, each dimension's geometry block found and the same measurement, the texts'
// contents and heights as typed; a multi-line text keeps its lines and attachment through our
// own save and reload.
#include "core/document.h"
#include "core/settings.h"
#include "core/support_env.h"
#include "support_context.h"
#include "tools/dimension_tools.h"
#include "tools/text_tools.h"

#include "dxf/dimensions.h"
#include "dxf/entities.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <vector>

namespace test_annotation_interop {

using namespace korvel;
using namespace korvel::test;

namespace {

// The script audits the file, then lists the model space in order. For each dimension it records
// whether its geometry block exists and is non-empty, the entity types in that block, the
// measurement and the text override. It also records each TEXT's content and height, and each
// MTEXT's plain text, character height and attachment point, and prints all of this as one JSON
// object.
const char* const READ = R"(import sys, json
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
out = {'errors': [str(e.message) for e in auditor.errors], 'dims': [], 'texts': [], 'mtexts': []}
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'DIMENSION':
        block = doc.blocks.get(e.dxf.geometry) if e.dxf.hasattr('geometry') else None
        kinds = sorted(set(x.dxftype() for x in block)) if block is not None else []
        out['dims'].append({'block': block is not None and len(block) > 0, 'kinds': kinds,
                                     'measurement': e.get_measurement(), 'text': e.dxf.get('text', '')})
    elif t == 'TEXT':
        out['texts'].append([e.dxf.text, e.dxf.height])
    elif t == 'MTEXT':
        out['mtexts'].append([e.plain_text(), e.dxf.char_height, e.dxf.attachment_point])
print(json.dumps(out))
)";

// Measurements taken from the document before saving; they are compared by position because R12
// changes the handles.
struct Made {
    // In the order of the model space (R12 numbers the handles again).
    std::vector<double> measures;
};

}  // namespace

class TestAnnotationInterop : public QObject {
    Q_OBJECT

    Document doc;
    RecordingContext context{&doc};
    Made made;

    void click(BaseTool& tool, std::initializer_list<QPointF> points)
    {
        // Each point is one left-button press: a linear dimension takes three clicks and an
        // angular one four.
        for (QPointF p : points) tool.mousePressEvent(press(p));
    }

private slots:
    // A room of four walls in millimetres, an angle, a title and a two-line note, all by the tools.
    void initTestCase()
    {
        use_private_settings();
        // Both text heights are set to 0.0; with the view scale set below, the later checks expect
        // texts 200 units high.
        settings::set_value("draw/text_height", 0.0);
        settings::set_value("draw/dim_text_height", 0.0);
        doc.set_units(4);
        context.scale = 0.1;   // 10 mm per pixel: texts about 200 mm high
        DimensionTool dim(&context);
        dim.activate();
        // Two defining points, then the position of the dimension line; four of these go round the
        // room.
        click(dim, {{0, 0}, {4200, 0}, {2000, -600}});
        click(dim, {{4200, 0}, {4200, 3100}, {4800, 1500}});
        click(dim, {{0, 3100}, {4200, 3100}, {2000, 3700}});
        click(dim, {{0, 0}, {0, 3100}, {-600, 1500}});
        // The two points are 90 apart, which ezdxf must show as "9,0 cm".
        click(dim, {{1000, 0}, {1090, 0}, {1050, 400}});   // a door post: too short for its text
        AngularDimensionTool angle(&context);
        angle.activate();
        // Two points on each line, then the position of the arc.
        click(angle, {{0, 0}, {4200, 0}, {4200, 3100}, {1500, 500}});
        click(angle, {{0, 3100}, {4200, 3100}, {0, 0}, {-400, 3500}});   // the angle beyond, 270°
        TextTool text(&context);
        text.activate();
        text.mousePressEvent(press({500, 4500}));
        // Commits into the editor that the text tool opened on the press above.
        context.type_text(QString::fromUtf8("Plan du séjour"));
        MTextTool note(&context);
        note.activate();
        note.mousePressEvent(press({500, 2500}));
        context.type_text(QString::fromUtf8("Note : murs de 20 cm\nenduit à refaire"));
        // Five linear and two angular dimensions give the seven measurements expected.
        for (dxf::Entity* e : doc.modelspace().entities())
            if (e->type() == "DIMENSION")
                made.measures.push_back(dxf::dimension_measurement(*e));
        QCOMPARE(made.measures.size(), std::size_t(7));
    }

    void ezdxf_reads_them_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("R2018") << "R2018";
        QTest::newRow("R2000") << "R2000";
        QTest::newRow("R12") << "R12";
    }
    void ezdxf_reads_them()
    {
        QFETCH(QString, version);
        // Running an empty script serves as the check that python3 with ezdxf is available.
        if (!run_ezdxf("", {})) QSKIP("python3 avec ezdxf indisponible");
        QString output;
        QJsonObject seen;
        QVERIFY2(ezdxf_reads(doc, version, READ, &seen, &output), qPrintable(output));
        QCOMPARE(seen["errors"].toArray(), QJsonArray());
        const QJsonArray dims = seen["dims"].toArray();
        QCOMPARE(dims.size(), int(made.measures.size()));
        for (int i = 0; i < dims.size(); ++i) {
            const QJsonObject d = dims[i].toObject();
            QVERIFY(d["block"].toBool());
            // In R12 the dimension blocks must contain TEXT; in later versions they must contain
            // MTEXT.
            QVERIFY(d["kinds"].toArray().contains(version == "R12" ? "TEXT" : "MTEXT"));
            QVERIFY2(std::abs(d["measurement"].toDouble() - made.measures[std::size_t(i)]) < 1e-6,
                     qPrintable(QString::number(i)));
        }
        // The 4200 wall is shown as "4,20 m" with a comma decimal; the fifth dimension's 90 is
        // shown as "9,0 cm".
        QCOMPARE(dims[0].toObject()["text"].toString(), QString("4,20 m"));
        QCOMPARE(dims[4].toObject()["text"].toString(), QString("9,0 cm"));
        const QJsonArray texts = seen["texts"].toArray();
        const QJsonArray mtexts = seen["mtexts"].toArray();
        const double h = 200.0;
        if (version == "R12") {
            // R12 has no MTEXT: the note becomes one TEXT per line.
            QCOMPARE(texts.size(), 3);
            QCOMPARE(mtexts.size(), 0);
            QCOMPARE(texts[1], (QJsonArray{QString::fromUtf8("Note : murs de 20 cm"), h}));
            QCOMPARE(texts[2], (QJsonArray{QString::fromUtf8("enduit à refaire"), h}));
        } else {
            QCOMPARE(texts.size(), 1);
            // 7 is the attachment point the note was stored with; the reload test below checks the
            // same value in group 71.
            QCOMPARE(mtexts, (QJsonArray{QJsonArray{QString::fromUtf8("Note : murs de 20 cm\nenduit à refaire"), h, 7}}));
        }
        QCOMPARE(texts[0], (QJsonArray{QString::fromUtf8("Plan du séjour"), h}));
    }

    void multiline_text_survives_our_reload()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("note.dxf");
        // Saves the document that initTestCase filled, so this slot depends on it having run.
        doc.save_dxf(path, QString("R2018"));
        Document back;
        back.load_dxf(path);
        int found = 0;
        for (const dxf::Entity* e : back.modelspace().entities()) {
            if (e->type() != "MTEXT") continue;
            ++found;
            QCOMPARE(QString::fromStdString(dxf::mtext_plain_text(*e)),
                     QString::fromUtf8("Note : murs de 20 cm\nenduit à refaire"));
            QCOMPARE(e->get_int(71), std::optional<std::int64_t>(7));
            QCOMPARE(e->get_real(40), std::optional<double>(200.0));
        }
        // Exactly one MTEXT, the note, must come back.
        QCOMPARE(found, 1);
    }
};

KORVEL_TEST_GUILESS_MAIN(TestAnnotationInterop)

}  // namespace test_annotation_interop

#include "test_annotation_interop.moc"
