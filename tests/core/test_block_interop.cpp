// User blocks, nested and mirrored insertions, saved in R2018 and R12, read by ezdxf: no audit
// error, the same block definitions and the same insertion transforms; the personal library
// file reads in ezdxf as an ordinary drawing.
#include "core/block_commands.h"
#include "core/document.h"
#include "core/support_env.h"

#include "dxf/attributes.h"
#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_block_interop {

using namespace korvel;

namespace {

// Each user block's entities and each model-space insertion, numbers rounded to 1e-6.
const char* const READ_BACK = R"(import sys, json
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
r = lambda v: round(v, 6) + 0.0
def describe(e):
    t = e.dxftype()
    if t == 'LINE': return [t, r(e.dxf.start.x), r(e.dxf.start.y), r(e.dxf.end.x), r(e.dxf.end.y)]
    if t == 'CIRCLE': return [t, r(e.dxf.center.x), r(e.dxf.center.y), r(e.dxf.radius)]
    if t == 'ARC': return [t, r(e.dxf.center.x), r(e.dxf.center.y), r(e.dxf.radius), r(e.dxf.start_angle), r(e.dxf.end_angle)]
    if t == 'INSERT': return [t, e.dxf.name.upper(), r(e.dxf.insert.x), r(e.dxf.insert.y), r(e.dxf.xscale), r(e.dxf.yscale), r(e.dxf.rotation)]
    return [t]
blocks = {b.name.upper(): [describe(e) for e in b] for b in doc.blocks if not b.name.startswith('*') and b.name.upper() in sys.argv[2:]}
inserts = [describe(e) for e in doc.modelspace() if e.dxftype() == 'INSERT']
print(json.dumps({'errors': [str(e.message) for e in auditor.errors], 'blocks': blocks, 'inserts': inserts}))
)";

// Rounds to 1e-6 as the script's lambda r does. Adding 0.0 turns -0.0 into 0.0, so a value
// rounding to zero gives the same JSON number on both sides.
double r6(double v) { return std::round(v * 1e6) / 1e6 + 0.0; }

// Mirrors describe() in READ_BACK field by field, so the two arrays are equal only when ezdxf
// reads the values this side wrote.
QJsonArray describe(const dxf::Entity& e)
{
    const std::string_view t = e.type();
    const QString type = QString::fromUtf8(t.data(), qsizetype(t.size()));
    auto p = [&e](int code) { return e.get_point(code).value_or(dxf::Vec3{}); };
    // fallback stands in for an absent code, scale 1 and angle or radius 0, so an omitted value
    // compares as its usual default.
    auto real = [&e](int code, double fallback) { return r6(e.get_real(code).value_or(fallback)); };
    if (t == "LINE") return {type, r6(p(10).x), r6(p(10).y), r6(p(11).x), r6(p(11).y)};
    if (t == "CIRCLE") return {type, r6(p(10).x), r6(p(10).y), real(40, 0)};
    if (t == "ARC") return {type, r6(p(10).x), r6(p(10).y), real(40, 0), real(50, 0), real(51, 0)};
    if (t == "INSERT")
        return {type, QString::fromStdString(std::string(e.get_str(2).value_or(""))).toUpper(), r6(p(10).x),
                r6(p(10).y), real(41, 1), real(42, 1), real(50, 0)};
    return {type};
}

}  // namespace

class TestBlockInterop : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        test::use_private_settings();
        // An empty script only checks that python3 can import ezdxf; without it every case is
        // skipped.
        if (!test::run_ezdxf("", {})) QSKIP("python3 avec ezdxf indisponible");
    }

    void user_blocks_and_their_insertions_read_the_same_in_ezdxf_data()
    {

        test::add_written_versions();
    }

    void user_blocks_and_their_insertions_read_the_same_in_ezdxf()
    {
        QFETCH(QString, version);
        Document doc;
        doc.block_library().set_path(dir_.filePath("absent.dxf"));
        doc.new_document();
        auto add = [&doc](std::unique_ptr<Command> c) { doc.history().add_command(std::move(c)); };
        // The door is two lines and a quarter arc about (10, 5), made into PORTE with (10, 5) as
        // its base point.
        const std::vector<dxf::Entity*> door{doc.add_line({10, 5}, {30, 5}), doc.add_arc({10, 5}, 20, 0, 90),
                                             doc.add_line({10, 5}, {10, 25})};
        add(std::make_unique<CreateBlockCommand>(&doc, "PORTE", QPointF(10, 5), door));
        // The new insertion is last in the model space and is taken into the next block, so PORTE
        // is nested inside it.
        dxf::Entity* inner = doc.modelspace().entities().back();
        const std::vector<dxf::Entity*> wall{inner, doc.add_circle({40, 5}, 2)};
        // The test expects unique_block_name to turn "cloison porte" into CLOISON_PORTE, the name
        // handed to the script and looked up below.
        add(std::make_unique<CreateBlockCommand>(&doc, unique_block_name(doc.dxf_doc(), "cloison porte"), QPointF(0, 0),
                                                 wall));
        dxf::Entity* nested = doc.modelspace().entities().back();
        dxf::set_attribute(*nested, "rotation", 30.0);
        dxf::set_attribute(*nested, "xscale", 2.0);
        // A negative y scale together with a turn gives a mirrored, rotated nested insertion.
        dxf::set_attribute(*nested, "yscale", -2.0);
        dxf::Entity* mirrored = doc.add_blockref("PORTE", {100, 50}, {{"xscale", -1.0}, {"rotation", 90.0}});
        add(std::make_unique<AddEntityCommand>(&doc, mirrored));
        dxf::Entity* exploded = doc.add_blockref("PORTE", {-50, 0});
        add(std::make_unique<AddEntityCommand>(&doc, exploded));
        // This insertion is exploded, so only the nested and the mirrored ones remain as
        // insertions, hence the count of 2 below.
        add(explode_command(doc, {exploded}));

        const QString file = dir_.filePath("blocs_" + version + ".dxf");
        doc.save_dxf(file, version);
        QString out;
        // The block names after the file choose which blocks the script reports; anonymous blocks
        // are always left out.
        QVERIFY(test::run_ezdxf(READ_BACK, {file, "PORTE", "CLOISON_PORTE"}, &out));
        const QJsonObject seen = QJsonDocument::fromJson(out.toUtf8()).object();
        QCOMPARE(seen["errors"].toArray(), QJsonArray());

        QJsonObject blocks;
        for (const char* name : {"PORTE", "CLOISON_PORTE"}) {
            QJsonArray content;
            for (const dxf::Entity* e : doc.dxf_doc().block(name)->entities()) content.append(describe(*e));
            blocks[name] = content;
        }
        // QJsonObject equality is exact, so this depends on both sides rounding to the same
        // numbers.
        QCOMPARE(seen["blocks"].toObject(), blocks);
        QJsonArray inserts;
        for (const dxf::Entity* e : doc.modelspace().entities())
            if (e->type() == "INSERT") inserts.append(describe(*e));
        QCOMPARE(inserts.size(), 2);
        QCOMPARE(seen["inserts"].toArray(), inserts);
    }

    void the_personal_library_is_a_drawing_ezdxf_reads()
    {
        Document doc;
        // The Korvel subfolder does not exist in the temporary folder, so the file read below
        // exists only if save_block made the folder.
        const QString path = dir_.filePath("Korvel/bibliotheque.dxf");
        doc.block_library().set_path(path);
        doc.new_document();
        dxf::Entity* screw = doc.add_blockref("ELEC_PRISE_16A", {0, 0});
        doc.history().add_command(std::make_unique<CreateBlockCommand>(
            &doc, "PRISE_DOUBLE", QPointF(), std::vector<dxf::Entity*>{screw, doc.add_line({0, 0}, {5, 5})}));
        // The script finds both PRISE_DOUBLE and the ELEC_PRISE_16A it nests, so saving one block
        // must carry the blocks it inserts.
        doc.block_library().save_block(doc.dxf_doc(), "PRISE_DOUBLE");
        QString out;
        QVERIFY(test::run_ezdxf(READ_BACK, {path, "PRISE_DOUBLE", "ELEC_PRISE_16A"}, &out));
        const QJsonObject seen = QJsonDocument::fromJson(out.toUtf8()).object();
        QCOMPARE(seen["errors"].toArray(), QJsonArray());
        const QJsonObject blocks = seen["blocks"].toObject();
        QCOMPARE(blocks["PRISE_DOUBLE"].toArray().size(), 2);
        QCOMPARE(blocks["ELEC_PRISE_16A"].toArray().size(), 2);
        // The library file holds blocks only, with no insertion in its model space.
        QCOMPARE(seen["inserts"].toArray(), QJsonArray());
    }
};

KORVEL_TEST_GUILESS_MAIN(TestBlockInterop)

}  // namespace test_block_interop

#include "test_block_interop.moc"
