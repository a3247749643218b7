// R12 output: conversions of what R12 lacks, and a strict reading by another implementation.
#include "dxf/dimensions.h"
#include "dxf/entities.h"
#include "dxf/hatch_lines.h"
#include "dxf/r12.h"
#include "dxf/structure.h"

#include <QProcess>
#include <QTest>

#include "test_main.h"

namespace test_r12 {

using namespace dxf;

namespace {

// Builds a polyline hatch boundary from four corners taken counter-clockwise from (x0, y0); with
// side 100 at the origin it spans x 0 to 100, the extents the ezdxf test expects for both hatch
// blocks.
HatchPath square(double x0, double y0, double side)
{
    HatchPath p;
    p.is_polyline = true;
    p.vertices = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
    return p;
}

// Puts into model space one entity of each kind R12 must keep or convert, the block PORTE with a
// reference to it, two hatches over the same two paths, one pattern and one solid, and a linear
// dimension in its own style, so both tests check the same drawing.
std::unique_ptr<Drawing> every_type()
{
    auto d = new_drawing();
    Layout& msp = d->modelspace();
    add_line(msp, {0, 0, 0}, {10, 0, 0})->set_color(1);
    add_circle(msp, {5, 5, 0}, 3);
    add_arc(msp, {5, 5, 0}, 4, 10, 170);
    add_point(msp, {1, 1, 0});
    add_text(msp, "Façade", {0, 20, 0}, 2.5);
    add_mtext(msp, "Ligne 1\\PLigne 2\\PLigne 3", {50, 50, 0}, 2.0, 5);
    add_ellipse(msp, {0, 0, 0}, {10, 0, 0}, 0.5);
    add_spline(msp, {{0, 0, 0}, {3, 4, 0}, {7, 3, 0}, {10, 0, 0}});
    add_lwpolyline(msp, {{0, 0, 0.5, 1.0, 0}, {10, 0, 0, 0, 1}, {10, 10, 0, 0, 0}}, true);
    add_solid(msp, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    Layout& blk = new_block(*d, "PORTE");
    add_line(blk, {0, 0, 0}, {1, 1, 0});
    add_blockref(msp, "PORTE", {20, 20, 0}, 2, 2, 30);
    HatchData h;
    // The 40-unit square lies inside the 100-unit one as a second path, so the extents still
    // follow the outer square.
    h.paths = {square(0, 0, 100), square(30, 30, 40)};
    Entity* ph = add_hatch(msp, h);
    set_pattern_fill(*ph, "ANSI31", 3, 10.0);
    Entity* sh = add_hatch(msp, h);
    set_solid_fill(*sh, 5);
    add_dimstyle(*d, "KORVEL", {{"DIMTXT", 1.0}, {"DIMASZ", 1.0}});
    add_linear_dimension(msp, {0, 500, 0}, {0, 0, 0}, {2400, 300, 0}, 0, "KORVEL");
    return d;
}

}  // namespace

class TestR12 : public QObject {
    Q_OBJECT
private slots:
    // Checks the text written for R12 without parsing it, by searching for markers that only newer
    // versions write.
    void conversions()
    {
        auto d = every_type();
        const std::string s = write_r12_string(*d);
        QVERIFY(s.find("AC1009") != std::string::npos);
        // Any "AcDb" substring would mean a subclass marker slipped through; R12 files carry none.
        QVERIFY(s.find("AcDb") == std::string::npos);
        QVERIFY(s.find("$INSUNITS") == std::string::npos);
        QVERIFY(s.find("OBJECTS") == std::string::npos);
        // Each name is searched between newlines so it matches only a whole entity type line, not
        // part of a longer name or of some text.
        for (const char* absent : {"\nLWPOLYLINE\n", "\nMTEXT\n", "\nELLIPSE\n", "\nSPLINE\n", "\nHATCH\n"})
            QVERIFY2(s.find(absent) == std::string::npos, absent);
        // The literal is split because a hex escape keeps reading hex digits, and \xE7ade would
        // swallow the a, d and e; the search is for the single byte of ç, not its UTF-8 pair.
        QVERIFY(s.find("Fa\xE7" "ade") != std::string::npos);   // code page 1252
    }

    // Reads the written file back with ezdxf in a separate python3 process that prints one summary
    // line per check, so the C++ side compares plain text.
    void ezdxf_reads_strictly()
    {
        QProcess probe;
        probe.start("/usr/bin/python3", {"-c", "import ezdxf"});
        // Skips instead of failing when python3 or the ezdxf module cannot be imported within 60
        // seconds.
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0) QSKIP("python3-ezdxf absent");
        auto d = every_type();
        // The pattern lines the hatch block must hold.
        std::size_t pattern = 0;
        // The pattern hatch is the only HATCH whose data is not solid, so pattern ends as its
        // segment count, which the converted block must match line for line.
        for (Entity* e : d->modelspace().entities())
            if (e->type() == "HATCH" && !hatch_data(*e).solid) pattern = pattern_segments(hatch_data(*e)).size();
        QTemporaryDir dir;
        const QString path = dir.filePath("r12.dxf");
        // A file is written here because the script reads the path given as argv[1].
        save_r12(*d, path.toStdString());
        const QString script =
            "import ezdxf, sys\nfrom ezdxf import bbox\n"
            "doc = ezdxf.readfile(sys.argv[1])\n"
            "print('version', doc.dxfversion)\n"
            "print('errors', len(doc.audit().errors))\n"
            "msp = doc.modelspace()\n"
            "from collections import Counter\n"
            "c = Counter(e.dxftype() for e in msp)\n"
            "print('types', ' '.join(f'{k}={v}' for k, v in sorted(c.items())))\n"
            "texts = sorted(e.dxf.text for e in msp.query('TEXT'))\n"
            "print('texts', '|'.join(texts))\n"
            "for i in msp.query('INSERT'):\n"
            "    b = doc.blocks.get(i.dxf.name)\n"
            "    k = Counter(e.dxftype() for e in b)\n"
            "    ext = bbox.extents(b)\n"
            "    print('block', i.dxf.name[:2], ' '.join(f'{a}={v}' for a, v in sorted(k.items())), round(ext.extmin.x, 6), round(ext.extmax.x, 6))\n"
            "for p in msp.query('POLYLINE'):\n"
            "    print('polyline', len(p.vertices), p.is_closed, round(max(v.dxf.start_width for v in p.vertices), 3))\n";
        QProcess p;
        p.start("/usr/bin/python3", {"-c", script, path});
        p.waitForFinished(120000);
        // Stderr is compared before the exit code so that any Python traceback shows in the
        // failure message.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
        QCOMPARE(p.exitCode(), 0);
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(out[0], QString("version AC1009"));
        QCOMPARE(out[1], QString("errors 0"));
        // TEXT=4 is the one TEXT plus one per MTEXT line, and INSERT=3 is the PORTE reference plus
        // one anonymous block reference per hatch.
        QCOMPARE(out[2], QString("types ARC=1 CIRCLE=1 DIMENSION=1 INSERT=3 LINE=1 POINT=1 POLYLINE=3 SOLID=1 TEXT=4"));
        QCOMPARE(out[3], QString("texts Façade|Ligne 1|Ligne 2|Ligne 3"));
        // The script cuts block names to two characters, so any anonymous *X name matches; 0.0 and
        // 100.0 are the x extents of the outer square.
        QVERIFY(out.contains(QString("block *X LINE=%1 0.0 100.0").arg(pattern)));
        bool solid_block = false;
        // The solid hatch's SOLID count is not fixed, so only the name prefix and the extents are
        // matched.
        for (const QString& l : out) solid_block = solid_block || (l.startsWith("block *X SOLID=") && l.endsWith(" 0.0 100.0"));
        QVERIFY(solid_block);
        QVERIFY(out.contains("polyline 3 True 0.5"));   // the light polyline with its widths
    }
};

KORVEL_TEST_APPLESS_MAIN(TestR12)

}  // namespace test_r12

#include "test_r12.moc"
