// `korvel-dxf export` as a batch user runs it: the built program on a drawing written here, its
// pages read back by poppler's pdfinfo and pdftotext and by their files' own headers.
#include "support_process.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <string>

namespace test_export_command {

using cli::test::korvel_dxf;
using cli::test::Run;
using cli::test::run_program;

namespace {

// A drawing in metres: a square of 10 m, the word "Salon" at (1, 1), "Cuisine" at (21, 1) and
// "REPERE" at (1, 5) and (6, 5).
QByteArray plan()
{
    // The drawing is built as DXF text: each entry is a group code line followed by a value line,
    // both ending in a newline.
    QByteArray d;
    // Appends one code/value pair; for example, tag(0, "TEXT") adds "0\nTEXT\n".
    auto tag = [&](int code, const QByteArray& value) { d += QByteArray::number(code) + "\n" + value + "\n"; };
    // Writes one TEXT entity on layer "0", 0.5 high, with its insertion point under codes 10 and
    // 20.
    auto text = [&](double x, double y, const QByteArray& s) {
        tag(0, "TEXT");
        tag(8, "0");
        tag(10, QByteArray::number(x));
        tag(20, QByteArray::number(y));
        tag(40, "0.5");
        tag(1, s);
    };
    // The header sets the units, then the entity section opens a polyline whose 90 count of 4
    // matches the four vertices written next.
    for (const auto& [code, value] : std::initializer_list<std::pair<int, QByteArray>>{
             {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$INSUNITS"}, {70, "6"}, {0, "ENDSEC"},
             {0, "SECTION"}, {2, "ENTITIES"}, {0, "LWPOLYLINE"}, {8, "0"}, {90, "4"}, {70, "1"}})
        tag(code, value);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{10, 0}, std::pair{10, 10}, std::pair{0, 10}}) {
        tag(10, QByteArray::number(x));
        tag(20, QByteArray::number(y));
    }
    // Cuisine at x = 21 lies outside the square, so an area from 20 to 30 can show it without
    // Salon. The two REPERE marks sit 5 m apart for the scale test.
    text(1, 1, "Salon");
    text(21, 1, "Cuisine");
    text(1, 5, "REPERE");
    text(6, 5, "REPERE");
    tag(0, "ENDSEC");
    tag(0, "EOF");
    return d;
}

// The kind and pixel size a file's own header gives: the PNG's IHDR, the JPEG's start of frame,
// the SVG's view box.
std::pair<QByteArray, QSize> image_header(const QString& path)
{
    // An unreadable file gives an empty kind and size, so the caller's QCOMPARE fails instead of
    // crashing.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    // Big-endian reads with no bounds check of their own, so each use below first checks the
    // buffer length.
    auto u16 = [&](qsizetype i) { return (uchar(b[i]) << 8) | uchar(b[i + 1]); };
    auto u32 = [&](qsizetype i) { return (u16(i) << 16) | u16(i + 2); };
    // After the 8-byte signature come the IHDR length and type, so width and height are the 32-bit
    // values at 16 and 20. Requiring size > 24 keeps offsets 20 to 23 inside the buffer.
    if (b.startsWith("\x89PNG\r\n\x1a\n") && b.size() > 24) return {"png", QSize(u32(16), u32(20))};
    if (b.startsWith("\xff\xd8")) {
        // Walks the JPEG segments, each made of 0xFF, a marker byte and a 2-byte length that
        // counts itself. The bound i + 9 < size keeps the reads up to i + 8 inside the buffer.
        for (qsizetype i = 2; i + 9 < b.size();) {
            // Any byte other than 0xFF where a marker should start ends the walk with an empty
            // result.
            if (uchar(b[i]) != 0xff) return {};
            const uchar marker = uchar(b[i + 1]);
            // In a start-of-frame segment the length and precision come first, so the height is at
            // i + 5 and the width at i + 7. QSize takes the width first.
            if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2) return {"jpeg", QSize(u16(i + 7), u16(i + 5))};
            i += 2 + u16(i + 2);
        }
        return {};
    }
    // Only a view box starting at 0 0 is recognised; any other origin returns an empty result.
    const auto m = QRegularExpression("<svg[^>]*viewBox=\"0 0 (\\d+) (\\d+)\"").match(QString::fromUtf8(b));
    if (m.hasMatch()) return {"svg", QSize(m.captured(1).toInt(), m.captured(2).toInt())};
    return {};
}

// Hidden entries are included and the list is sorted by name, so a leftover dot-file temporary
// beside an output shows up as a difference.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace

// One temporary directory is shared by every slot. plan.dxf is written once in initTestCase, and
// each test writes outputs under names of its own.
class TestExportCommand : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
#ifndef KORVEL_EXPORT
        // Skipping in initTestCase skips every test of the class.
        QSKIP("korvel-dxf is built without its export (DXF-only build)");
#endif
        QVERIFY(dir.isValid());
        // The file is closed when f goes out of scope, so the drawing is complete before the first
        // test reads it.
        QFile f(path("plan.dxf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(plan());
    }

    // Page sizes are in PDF points, 72 to the inch; for example, A4 landscape is 297 mm × 72 /
    // 25.4 ≈ 842 wide.
    void pdf_pages_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("not_found");
        QTest::newRow("defaults: A4 landscape fitted") << QStringList{} << QSizeF(842, 595)
                                                       << QStringList{"Salon", "Cuisine"} << QStringList{"Titre"};
        QTest::newRow("A3 portrait") << QStringList{"--page", "a3", "--portrait"} << QSizeF(842, 1191)
                                     << QStringList{"Salon", "Cuisine"} << QStringList{};
        QTest::newRow("A1 landscape, title")
            << QStringList{"--page=A1", "--landscape", "--title", "Maison Dupont", "--author", "Léa", "--date", "05/03/2025"}
            << QSizeF(2384, 1684) << QStringList{"Maison", "Dupont", "Léa", "05/03/2025", "Ajustée"} << QStringList{};
        // The area from 20 to 30 holds Cuisine at (21, 1) but not Salon at (1, 1).
        QTest::newRow("area around the kitchen") << QStringList{"--area", "20,0,30,10", "--index", "B"} << QSizeF(842, 595)
                                                 << QStringList{"Cuisine", "plan", "B"} << QStringList{"Salon"};
        // A5 landscape is 210 × 148 mm, which is 595 × 420 points.
        QTest::newRow("A5 at 1:50 about the square")
            << QStringList{"--page", "A5", "--scale", "1:50", "--area", "0,0,10,10"} << QSizeF(595, 420)
                                    << QStringList{"REPERE"} << QStringList{"Salon", "Cuisine"};
    }
    void pdf_pages()
    {
        QFETCH(QStringList, options);
        QFETCH(QSizeF, points);
        QFETCH(QStringList, found);
        QFETCH(QStringList, not_found);
        // Non-word characters of the row tag become underscores, so each row writes its own file;
        // for example, "A3 portrait" gives page-A3_portrait.pdf.
        const QString out = path("page-" + QString(QTest::currentDataTag()).replace(QRegularExpression("\\W"), "_") + ".pdf");
        const Run r = korvel_dxf(QStringList{"export", path("plan.dxf"), out} + options);
        QVERIFY(!r.crashed);
        QCOMPARE(r.code, 0);
        // A successful export must print nothing on either stream.
        QVERIFY2(r.err.isEmpty() && r.out.isEmpty(), qPrintable(r.err + r.out));
        const Run info = run_program("pdfinfo", {out});
        // The one-point tolerance below absorbs pdfinfo's decimals, such as 841.89 for A4.
        const auto m = QRegularExpression("Page size: +([0-9.]+) x ([0-9.]+) pts").match(info.out);
        QVERIFY2(m.hasMatch(), qPrintable(info.out));
        QVERIFY(std::abs(m.captured(1).toDouble() - points.width()) < 1);
        QVERIFY(std::abs(m.captured(2).toDouble() - points.height()) < 1);
        // "-" makes pdftotext write the text to standard output.
        const QString words = run_program("pdftotext", {out, "-"}).out;
        for (const QString& w : found) QVERIFY2(words.contains(w), qPrintable(w + " ?\n" + words));
        for (const QString& w : not_found) QVERIFY2(!words.contains(w), qPrintable(w + " !\n" + words));
    }

    // An imposed scale holds on the page: 5 m at 1:50 are 100 mm.
    void scale_on_the_page()
    {
        const QString out = path("echelle.pdf");
        // The scale is given here as a bare 50 rather than 1:50.
        QCOMPARE(korvel_dxf({"export", path("plan.dxf"), out, "--page", "A3", "--scale", "50", "--area", "0,0,10,10"}).code, 0);
        // With -bbox, pdftotext gives each word's box; the left edge of each REPERE is collected.
        const QString xml = run_program("pdftotext", {"-bbox", out, "-"}).out;
        std::vector<double> marks;
        auto it = QRegularExpression("<word xMin=\"([0-9.]+)\"[^>]*>REPERE</word>").globalMatch(xml);
        while (it.hasNext()) marks.push_back(it.next().captured(1).toDouble());
        QCOMPARE(marks.size(), std::size_t(2));
        // The points between the two marks are turned into millimetres by 25.4 / 72 and must come
        // within 0.1 mm of 100.
        QVERIFY(std::abs(std::abs(marks[1] - marks[0]) * 25.4 / 72 - 100) < 0.1);
    }

    void other_formats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        // Raster sizes follow 300 dpi, for example 297 / 25.4 × 300 ≈ 3508. SVG A3 follows 96 dpi:
        // 420 / 25.4 × 96 ≈ 1587.
        QTest::newRow("png A4") << "plan.png" << QStringList{} << QByteArray("png") << QSize(3508, 2480);
        QTest::newRow("jpg A5 portrait") << "plan.jpg" << QStringList{"--page", "A5", "--portrait"} << QByteArray("jpeg")
                                         << QSize(1748, 2480);
        // An upper-case extension still yields JPEG, and without --portrait the A5 page is wider
        // than tall.
        QTest::newRow("JPEG upper case") << "PLAN.JPEG" << QStringList{"--page", "A5"} << QByteArray("jpeg")
                                         << QSize(2480, 1748);
        QTest::newRow("svg A3") << "plan.svg" << QStringList{"--page", "A3", "--title", "Essai"} << QByteArray("svg")
                                << QSize(1587, 1122);
    }
    void other_formats()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        const Run r = korvel_dxf(QStringList{"export", path("plan.dxf"), path(name)} + options);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // The format is judged from the file's bytes, not from its extension.
        const auto [kind, pixels] = image_header(path(name));
        QCOMPARE(kind, format);
        QCOMPARE(pixels, size);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString plan = path("plan.dxf"), out = path("refus.pdf");
        // Wrong usage exits with 2, while a failure to read the drawing or write the output exits
        // with 1.
        QTest::newRow("no output") << QStringList{"export", plan} << 2 << "export attend";
        QTest::newRow("unknown format") << QStringList{"export", plan, path("refus.bmp")} << 2 << "format de sortie inconnu « bmp »";
        QTest::newRow("no extension") << QStringList{"export", plan, path("refus")} << 2 << "format de sortie inconnu";
        QTest::newRow("unknown page") << QStringList{"export", plan, out, "--page", "A7"} << 2 << "format de page inconnu";
        QTest::newRow("both orientations") << QStringList{"export", plan, out, "--landscape", "--portrait"} << 2 << "s'excluent";
        QTest::newRow("bad scale") << QStringList{"export", plan, out, "--scale", "1:0"} << 2 << "échelle invalide";
        QTest::newRow("bad area") << QStringList{"export", plan, out, "--area", "0,0,10"} << 2 << "zone invalide";
        QTest::newRow("flat area") << QStringList{"export", plan, out, "--area", "0,0,10,0"} << 2 << "zone invalide";
        QTest::newRow("title without value") << QStringList{"export", plan, out, "--title"} << 2 << "attend une valeur";
        QTest::newRow("unknown option") << QStringList{"export", plan, out, "--dpi", "300"} << 2 << "option inconnue";
        // absent.dxf is never created, while pas-un-dessin.dxf and dossier.svg are made in
        // refusals() before each run.
        QTest::newRow("missing drawing") << QStringList{"export", path("absent.dxf"), out} << 1 << "impossible de lire « ";
        QTest::newRow("not a drawing") << QStringList{"export", path("pas-un-dessin.dxf"), out} << 1
                                       << "impossible de lire « ";
        QTest::newRow("folder missing") << QStringList{"export", plan, path("absent/refus.pdf")} << 1
                                        << "impossible d'écrire « ";
        QTest::newRow("output is a folder") << QStringList{"export", plan, path("dossier.svg")} << 1
                                            << "impossible d'écrire « ";
    }
    // Each refusal on one line of its own (followed by the usage for a wrong usage), its exit
    // code, and nothing written: not the output, not a temporary file beside it.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Recreated for every row so "not a drawing" finds plain text. Doing it before the
        // snapshot keeps it out of the comparison.
        QFile junk(path("pas-un-dessin.dxf"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("Ceci n'est pas un dessin.\n");
        junk.close();
        // A folder named like an SVG output makes the write fail. mkpath does nothing if the
        // folder already exists.
        QDir(dir.path()).mkpath("dossier.svg");
        // Any file the failed run leaves, hidden ones included, makes the later comparison fail.
        const QStringList before = entries(dir.path());
        const Run r = korvel_dxf(args);
        QVERIFY(!r.crashed);
        QCOMPARE(r.code, code);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith("korvel-dxf : ") && r.err.contains(message), qPrintable(r.err));
        // Usage errors must repeat the synopsis; other failures print exactly one line.
        if (code == 2) QVERIFY2(r.err.contains("korvel-dxf export DESSIN.dxf"), qPrintable(r.err));
        else QCOMPARE(r.err.count('\n'), 1);
        QCOMPARE(entries(dir.path()), before);
        // Nothing may be written inside the folder that stands where the output should go.
        QVERIFY(QDir(path("dossier.svg")).isEmpty());
    }

    // A drawing that cannot be read leaves an earlier output as it was.
    void earlier_output_kept()
    {
        const QString out = path("garde.pdf");
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("contenu précédent");
        f.close();
        // Reading fails first, so the file already at the output path must keep its bytes.
        QCOMPARE(korvel_dxf({"export", path("absent.dxf"), out}).code, 1);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QString::fromUtf8("contenu précédent"));
    }

    // The other commands never pay Qt's start-up: korvel-dxf hands the export to its own program.
    void korvel_dxf_loads_no_qt()
    {
        // KORVEL_BINARY_DIR is joined to the path as a string literal. ldd lists the shared
        // libraries each binary loads.
        const QString linked = run_program("ldd", {KORVEL_BINARY_DIR "/src/cli/korvel-dxf"}).out;
        QVERIFY(linked.contains("libc.so"));
        QVERIFY2(!linked.contains("libQt"), qPrintable(linked));
        // The separate export binary is the one expected to load Qt's GUI library.
        QVERIFY(run_program("ldd", {KORVEL_BINARY_DIR "/src/cli/korvel-dxf-export"}).out.contains("libQt6Gui"));
    }

    void help_lists_export()
    {
        const Run all = korvel_dxf({"--help"});
        QCOMPARE(all.code, 0);
        QVERIFY(all.out.contains("korvel-dxf export DESSIN.dxf"));
        const Run own = korvel_dxf({"export", "--help"});
        QCOMPARE(own.code, 0);
        // The export help shows its own options and not the synopsis of the info command.
        QVERIFY(own.out.contains("--scale 1:N") && !own.out.contains("korvel-dxf info"));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestExportCommand)

}  // namespace test_export_command

#include "test_export_command.moc"
