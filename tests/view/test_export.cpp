// Pages laid out at scale and written as PDF, SVG, PNG and JPEG, measured on the written files
// with independent readers (poppler's pdfinfo and pdftotext, librsvg) and parsed SVG.
#include "support_hatch.h"
#include "support_scene.h"

#include "core/units.h"
#include "view/exporter.h"
#include "view/page_layout.h"
#include "view/plot_condition.h"
#include "view/theme.h"

#include <QDir>
#include <QFile>
#include <QGraphicsRectItem>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"
#include <QXmlStreamReader>

#include <cmath>
#include <optional>

namespace test_export {

using namespace korvel;
using page::Orientation;

namespace {

// Returns the program's standard output as UTF-8, or an empty string after logging its standard
// error when it does not finish within 60 s, crashes or exits non-zero; callers then find nothing
// to match and their checks fail.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The words pdftotext finds with their left edge and top in points.
struct Word {
    QString text;
    double x, y;
};
// Reads the -bbox output of pdftotext on standard output, one <word> element per word; the regular
// expression is static, so it is built only once.
std::vector<Word> pdf_words(const QString& pdf)
{
    std::vector<Word> words;
    static const QRegularExpression form(
        QStringLiteral("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"[-0-9.]+\" yMax=\"[-0-9.]+\">([^<]*)</word>"));
    auto it = form.globalMatch(run("pdftotext", {"-bbox", pdf, "-"}));
    while (it.hasNext()) {
        const auto m = it.next();
        // Group 1 is xMin, group 2 yMin and group 3 the word's text.
        words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// pdfinfo's page size in points.
QSizeF pdf_page_points(const QString& pdf)
{
    // Reads the "Page size: W x H pts" line; an invalid QSizeF comes back when no such line is
    // found, including when pdfinfo failed.
    const auto m = QRegularExpression(QStringLiteral("Page size: +([0-9.]+) x ([0-9.]+) pts"))
                       .match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// What an SVG file draws, each shape's points in millimetres of the page (y down).
struct SvgShape {
    QString tag, text;
    QPolygonF points;
};
struct Svg {
    QSizeF page_mm;
    std::vector<SvgShape> shapes;
};

// Only a matrix(a b c d e f) transform is read, in the order of QTransform's constructor; any
// other form, or a count other than six numbers, gives the identity.
QTransform svg_transform(const QString& attribute)
{
    static const QRegularExpression matrix(QStringLiteral("matrix\\(([^)]*)\\)"));
    const auto m = matrix.match(attribute);
    if (!m.hasMatch()) return {};
    const QStringList v = m.captured(1).split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts);
    if (v.size() != 6) return {};
    return QTransform(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(), v[4].toDouble(),
                      v[5].toDouble());
}

// Every coordinate pair of a points list or of path data whose commands are all absolute.
QPolygonF svg_points(const QString& data)
{
    QPolygonF out;
    // Splits on every character that cannot be part of a number, then pairs the numbers in turn;
    // an odd last number is dropped.
    const QStringList numbers = data.split(QRegularExpression("[^-0-9.eE]+"), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < numbers.size(); i += 2) out << QPointF(numbers[i].toDouble(), numbers[i + 1].toDouble());
    return out;
}

Svg parse_svg(const QString& path)
{
    QFile f(path);
    Svg svg;
    if (!f.open(QIODevice::ReadOnly)) return svg;
    QXmlStreamReader xml(&f);
    // One transform per open element: each start element pushes its combined transform and each
    // end element pops one.
    std::vector<QTransform> stack;
    QTransform to_mm;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        if (!xml.isStartElement()) continue;
        const auto a = xml.attributes();
        if (xml.name() == u"svg") {
            const double w = a.value("width").toString().remove("mm").toDouble();
            const double h = a.value("height").toString().remove("mm").toDouble();
            const QStringList box = a.value("viewBox").toString().split(' ', Qt::SkipEmptyParts);
            svg.page_mm = QSizeF(w, h);
            // With width 297mm and a viewBox 2970 units wide, user units are scaled by 0.1 to
            // reach millimetres.
            if (box.size() == 4) to_mm = QTransform::fromScale(w / box[2].toDouble(), h / box[3].toDouble());
        }
        // The element's own transform is applied first, then its parent's.
        const QTransform here = svg_transform(a.value("transform").toString()) * (stack.empty() ? to_mm : stack.back());
        stack.push_back(here);
        // The element's tag, with text and points still empty.
        SvgShape shape{xml.name().toString(), {}, {}};
        if (shape.tag == "polyline" || shape.tag == "polygon") shape.points = svg_points(a.value("points").toString());
        else if (shape.tag == "path") shape.points = svg_points(a.value("d").toString());
        else if (shape.tag == "text") {
            shape.points << QPointF(a.value("x").toDouble(), a.value("y").toDouble());
            // readElementText consumes the text's end element, so the loop never sees it and the
            // pushed transform is popped here instead.
            shape.text = xml.readElementText();
            stack.pop_back();
        } else continue;
        svg.shapes.push_back({shape.tag, shape.text, here.map(shape.points)});
    }
    return svg;
}

// Counts pixels both dark (grey under 128) and mostly opaque, and optionally returns the smallest
// rectangle holding them; an image without any leaves the box empty.
int dark_pixels(const QImage& image, QRect* box = nullptr)
{
    int n = 0;
    QRect b;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128 && qAlpha(image.pixel(x, y)) > 128) {
                ++n;
                b |= QRect(x, y, 1, 1);
            }
    if (box) *box = b;
    return n;
}

// The length of the run of pixels unlike white at (x, y0..) going down, from the first one.
int dark_run(const QImage& image, int x, int y0, int y1)
{
    // The threshold 200 is looser than dark_pixels' 128 so that antialiased grey edges count; e.g.
    // pixels dark at rows 10 to 15 give 6.
    int first = -1, last = -1;
    for (int y = y0; y < y1; ++y)
        if (qGray(image.pixel(x, y)) < 200) {
            if (first < 0) first = y;
            last = y;
        } else if (first >= 0) break;
    return first < 0 ? 0 : last - first + 1;
}

}  // namespace

// The temporary folder holds every file the tests write.
class TestExport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // A square of 10 m with two marks 5 m apart, in a drawing of the unit `code`, its corner at
    // `origin` metres.
    static void fill_square(CanvasScene& s, int code, QPointF origin = {})
    {
        s.doc.set_units(code);
        // k turns metres into drawing units for the unit code, so the 10 m side, the 1 m offset
        // and the 5 m between marks all come out in the drawing's units.
        const double k = 1.0 / unit_factor(code);
        const double x = origin.x() * k, y = origin.y() * k;
        s.add(s.doc.add_lwpolyline({{x, y}, {x + 10 * k, y}, {x + 10 * k, y + 10 * k}, {x, y + 10 * k}}, true));
        s.add(s.doc.add_text("REPERE", QPointF(x + 1 * k, y + 1 * k), 0.5 * k));
        // Marks at x + 1 and x + 6 metres: 5 m apart.
        s.add(s.doc.add_text("REPERE", QPointF(x + 6 * k, y + 1 * k), 0.5 * k));
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Landscape swaps both the millimetres and the pixels of each sheet.
    void page_sizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("mm");
        QTest::addColumn<QSize>("px");
        const struct {
            const char* name;
            double w, h;
            int pw, ph;
        } sheets[] = {{"A4", 210, 297, 2480, 3508}, {"A3", 297, 420, 3508, 4960}, {"A2", 420, 594, 4960, 7016},
                      {"A1", 594, 841, 7016, 9933}, {"A0", 841, 1189, 9933, 14043}, {"A5", 148, 210, 1748, 2480}};
        for (const auto& s : sheets) {
            QTest::addRow("%s portrait", s.name) << s.name << false << QSizeF(s.w, s.h) << QSize(s.pw, s.ph);
            QTest::addRow("%s landscape", s.name) << s.name << true << QSizeF(s.h, s.w) << QSize(s.ph, s.pw);
        }
    }
    void page_sizes()
    {
        QFETCH(QString, name);
        QFETCH(bool, landscape);
        QFETCH(QSizeF, mm);
        QFETCH(QSize, px);
        // Formats are looked up by lower-case name.
        const page::PageFormat* f = page::find_format(name.toLower());
        QVERIFY(f);
        const Orientation o = landscape ? Orientation::Landscape : Orientation::Portrait;
        QCOMPARE(page::size_mm(*f, o), mm);
        QCOMPARE(page::size_px(*f, o), px);
        // The pixels are 300 dots per inch.
        QVERIFY(std::abs(px.width() - mm.width() / 25.4 * 300) < 1.0);
        // The sheet less 10 mm all round, less 32 mm at the bottom for the title block.
        const double p = 5.0;
        const QRectF sheet(0, 0, mm.width() * p, mm.height() * p);
        // A scale of 0 asks for a fitted drawing.
        const page::Layout bare = page::lay_out(sheet, p, false, 0, 1.0, QRectF(0, 0, 1, 1));
        QCOMPARE(bare.area, QRectF(50, 50, (mm.width() - 20) * p, (mm.height() - 20) * p));
        QVERIFY(!bare.title_block);
        const page::Layout titled = page::lay_out(sheet, p, true, 0, 1.0, QRectF(0, 0, 1, 1));
        // The titled area loses 52 mm of height: 20 mm of margins and the 32 mm band.
        QCOMPARE(titled.area, QRectF(50, 50, (mm.width() - 20) * p, (mm.height() - 52) * p));
        // The band starts 42 mm above the sheet's bottom (10 mm margin plus 32 mm) and is 32 × 5 =
        // 160 pixels high.
        QCOMPARE(titled.title_block, QRectF(50, (mm.height() - 42) * p, (mm.width() - 20) * p, 160));
    }

    // A4 landscape at 300 dots per inch: a band of about 378 pixels above a margin of about 118.
    void title_band_in_pixels()
    {
        // The first format is A4.
        const QSize px = page::size_px(page::PAGE_FORMATS[0], Orientation::Landscape);
        QCOMPARE(px, QSize(3508, 2480));
        // About 11.81 pixels per millimetre, so the 32 mm band is about 378 pixels and the 10 mm
        // margin about 118.
        const double p = px.width() / 297.0;
        const page::Layout l = page::lay_out(QRectF(QPointF(), px), p, true, 0, 1.0, QRectF(0, 0, 1, 1));
        QVERIFY(l.title_block);
        QCOMPARE(std::lround(l.title_block->height()), 378L);
        QCOMPARE(std::lround(px.height() - l.title_block->bottom()), 118L);
    }

    void imposed_scale_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<double>("unit_metres");
        QTest::addColumn<double>("units");
        QTest::addColumn<double>("mm");
        // The expected millimetres are units × metres per unit × 1000 ÷ scale: 100 ft is 30.48 m,
        // 30480 mm ÷ 200 = 152.4 mm.
        QTest::newRow("1 m at 1:100") << 100 << 1.0 << 1.0 << 10.0;
        QTest::newRow("10 m at 1:50") << 50 << 1.0 << 10.0 << 200.0;
        QTest::newRow("1000 mm at 1:50") << 50 << 0.001 << 1000.0 << 20.0;
        QTest::newRow("1 cm at 1:1") << 1 << 0.01 << 1.0 << 10.0;
        QTest::newRow("100 ft at 1:200") << 200 << 0.3048 << 100.0 << 152.4;
    }
    void imposed_scale()
    {
        QFETCH(int, scale);
        QFETCH(double, unit_metres);
        QFETCH(double, units);
        QFETCH(double, mm);
        const double p = 47.2;
        const QRectF source(-30, 12, 60, 40);
        for (bool title : {false, true}) {
            const page::Layout l = page::lay_out(QRectF(0, 0, 297 * p, 210 * p), p, title, scale, unit_metres, source);
            const QTransform t = l.to_device();
            // A segment of `units` drawing units, measured in device pixels and divided by p,
            // gives millimetres on the sheet.
            const QLineF measured = t.map(QLineF(0, 0, units, 0));
            QVERIFY2(std::abs(measured.length() / p - mm) < 1e-9, qPrintable(QString::number(measured.length() / p)));
            // The same along y, so the scale does not differ between the axes.
            QVERIFY(std::abs(t.map(QLineF(0, 0, 0, units)).length() / p - mm) < 1e-9);
            // The source's centre is the area's; y points up the sheet.
            QVERIFY(QLineF(t.map(source.center()), l.area.center()).length() < 1e-6);
            QVERIFY(t.map(QPointF(0, 1)).y() < t.map(QPointF(0, 0)).y());
        }
    }

    // Fitted, a drawing is as large as the area allows less a millimetre each side, at one scale
    // in both directions, and centred; a lone line or an empty drawing is laid out too.
    void fitted_keeps_proportions_data()
    {
        QTest::addColumn<QRectF>("source");
        QTest::newRow("wide") << QRectF(100, -20, 400, 50);
        QTest::newRow("tall") << QRectF(0, 0, 3, 90);
        QTest::newRow("horizontal line") << QRectF(5, 7, 20, 0);
        QTest::newRow("vertical line") << QRectF(5, 7, 0, 20);
        QTest::newRow("nothing") << QRectF();
    }
    void fitted_keeps_proportions()
    {
        QFETCH(QRectF, source);
        const double p = 10;
        const page::Layout l = page::lay_out(QRectF(0, 0, 420 * p, 297 * p), p, true, 0, 1.0, source);
        const QTransform t = l.to_device();
        // Even a zero-sized source must give a finite transform with a positive x scale.
        QVERIFY(std::isfinite(t.m11()) && std::isfinite(t.m22()) && t.m11() > 0);
        // m22 is −m11: the same scale in both directions, with y flipped.
        QVERIFY(std::abs(t.m11() + t.m22()) < 1e-9 * t.m11());
        // Only the all-zero "nothing" row is checked as the square (0, 0, 100, 100); the lines
        // keep their zero-width or zero-height source.
        const QRectF laid = source.isEmpty() && source.width() == 0 && source.height() == 0 ? QRectF(0, 0, 100, 100) : source;
        const QRectF placed = t.mapRect(laid);
        // The room is the area less one millimetre (p pixels) on each side.
        const QRectF room = l.area.adjusted(p, p, -p, -p);
        QVERIFY2(placed.left() >= room.left() - 1e-6 && placed.right() <= room.right() + 1e-6 &&
                     placed.top() >= room.top() - 1e-6 && placed.bottom() <= room.bottom() + 1e-6,
                 qPrintable(QString("%1 %2 %3 %4").arg(placed.left()).arg(placed.top()).arg(placed.right()).arg(placed.bottom())));
        // It touches the room along one direction at least.
        QVERIFY(std::abs(placed.width() - room.width()) < 1e-6 || std::abs(placed.height() - room.height()) < 1e-6);
        QVERIFY(QLineF(placed.center(), l.area.center()).length() < 1e-6);
    }

    void ground_covered_data()
    {
        QTest::addColumn<bool>("title");
        QTest::addColumn<double>("unit_metres");
        QTest::addColumn<QSizeF>("covered");
        QTest::newRow("metres, title block") << true << 1.0 << QSizeF(27.7, 15.8);
        QTest::newRow("metres, no title block") << false << 1.0 << QSizeF(27.7, 19.0);
        QTest::newRow("millimetres, title block") << true << 0.001 << QSizeF(27700, 15800);
    }
    void ground_covered()
    {
        QFETCH(bool, title);
        QFETCH(double, unit_metres);
        QFETCH(QSizeF, covered);
        // An A4 landscape sheet at 1:100: 297 − 20 = 277 mm by 210 − 52 = 158 mm of room, i.e.
        // 27.7 m by 15.8 m, or 19.0 m high without the band; in millimetre units the same ground
        // is 27700 by 15800.
        const QSizeF got = page::ground_covered(page::size_mm(page::PAGE_FORMATS[0], Orientation::Landscape), title,
                                                100, unit_metres);
        QVERIFY(std::abs(got.width() - covered.width()) < 1e-6 * covered.width());
        QVERIFY(std::abs(got.height() - covered.height()) < 1e-6 * covered.height());
    }

    void scales_typed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scale");
        QTest::newRow("1:100") << "1:100" << 100;
        QTest::newRow("bare") << "50" << 50;
        QTest::newRow("spaces") << " 1:20 " << 20;
        QTest::newRow("fit") << "Ajuster" << 0;
        QTest::newRow("zero") << "1:0" << -1;
        QTest::newRow("negative") << "-5" << -1;
        QTest::newRow("ratio the other way") << "100:1" << -1;
        QTest::newRow("decimal") << "1:2.5" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void scales_typed()
    {
        QFETCH(QString, text);
        QFETCH(int, scale);
        // An empty optional is shown as −1; 0 means fitted, as "Ajuster" gives.
        QCOMPARE(page::parse_scale(text).value_or(-1), scale);
    }

    void file_names_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("named");
        QTest::newRow("jpeg without extension") << "plan" << int(FileType::Jpeg) << "plan.jpg" << -1;
        QTest::newRow("upper case kept") << "plan.PDF" << int(FileType::Pdf) << "plan.PDF" << int(FileType::Pdf);
        QTest::newRow("other extension") << "plan.png" << int(FileType::Svg) << "plan.png.svg" << int(FileType::Png);
        QTest::newRow("jpeg spelled out") << "a/plan.jpeg" << int(FileType::Jpeg) << "a/plan.jpeg.jpg"
                                          << int(FileType::Jpeg);
        QTest::newRow("svg") << "x.Svg" << int(FileType::Svg) << "x.Svg" << int(FileType::Svg);
        QTest::newRow("unknown") << "x.bmp" << int(FileType::Png) << "x.bmp.png" << -1;
    }
    void file_names()
    {
        QFETCH(QString, chosen);
        QFETCH(int, type);
        QFETCH(QString, written);
        QFETCH(int, named);
        // The type's extension is added unless the name already ends with it, in any case;
        // "plan.jpeg" still gets ".jpg".
        QCOMPARE(with_extension(chosen, FileType(type)), written);
        const auto of = file_type_of(chosen);
        // −1 when file_type_of recognises no type.
        QCOMPARE(of ? int(*of) : -1, named);
    }

    void title_block_cells_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("scale_cell");
        QTest::newRow("fitted") << 0 << QString::fromUtf8("Ajustée");
        QTest::newRow("1:50") << 50 << "1:50";
    }
    void title_block_cells()
    {
        QFETCH(int, scale);
        QFETCH(QString, scale_cell);
        const auto cells = korvel::title_block_cells({"Maison", "Léa", "B", "05/03/2025"}, scale);
        QCOMPARE(cells[0], std::pair(QString("Titre"), QString("Maison")));
        QCOMPARE(cells[1], std::pair(QString("Auteur"), QString::fromUtf8("Léa")));
        QCOMPARE(cells[2], std::pair(QString::fromUtf8("Échelle"), scale_cell));
        QCOMPARE(cells[3], std::pair(QString("Indice / Date"), QString::fromUtf8("B  ·  05/03/2025")));
        const TitleBlock fresh = default_title_block(QString("/plans/maison.v2.dxf"));
        // Only the last suffix is taken off the file's base name.
        QCOMPARE(fresh.title, QString("maison.v2"));
        // With no file the title is "Plan".
        QCOMPARE(default_title_block(std::nullopt).title, QString("Plan"));
        QCOMPARE(fresh.index, QString("A"));
        QVERIFY(QRegularExpression("^\\d\\d/\\d\\d/\\d{4}$").match(fresh.date).hasMatch());
    }

    // 5 m of the drawing at 1:100 measure 50 mm on the written page, whatever the unit, the
    // paper and the title block; the page has its paper's size and the texts can be found.
    void pdf_scale_is_exact_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("title");
        QTest::newRow("A4 landscape 1:100 m") << "A4" << true << 100 << 6 << true;
        // Unit codes 6, 4 and 5 stand for metres, millimetres and centimetres, the three units the
        // square is drawn in.
        QTest::newRow("A3 portrait 1:50 mm") << "A3" << false << 50 << 4 << false;
        QTest::newRow("A1 landscape 1:200 cm") << "A1" << true << 200 << 5 << true;
    }
    void pdf_scale_is_exact()
    {
        QFETCH(QString, format);
        QFETCH(bool, landscape);
        QFETCH(int, scale);
        QFETCH(int, unit);
        QFETCH(bool, title);
        CanvasScene s;
        fill_square(s, unit);
        PageSetup setup{page::find_format(format), landscape ? Orientation::Landscape : Orientation::Portrait, scale,
                        std::nullopt};
        if (title) setup.title_block = TitleBlock{"Maison Dupont", "Léa", "C", "05/03/2025"};
        // The data tag's spaces become underscores in the file name.
        const QString out = dir.filePath(QString("scale-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
        const auto failed = export_page(s.canvas, out, FileType::Pdf, setup);
        // export_page returns an error message on failure and an empty optional on success.
        QVERIFY2(!failed, qPrintable(failed.value_or("")));
        const QSizeF mm = page::size_mm(*setup.format, setup.orientation);
        const QSizeF pts = pdf_page_points(out);
        // 72 points per inch: A4 landscape's 297 mm is about 841.9 points.
        QVERIFY2(std::abs(pts.width() - mm.width() / 25.4 * 72) < 1 && std::abs(pts.height() - mm.height() / 25.4 * 72) < 1,
                 qPrintable(QString("%1 x %2").arg(pts.width()).arg(pts.height())));
        std::vector<double> marks;
        QStringList found;
        for (const Word& w : pdf_words(out)) {
            found << w.text;
            if (w.text == "REPERE") marks.push_back(w.x);
        }
        QCOMPARE(marks.size(), std::size_t(2));
        // The two marks' left edges, in points turned to millimetres.
        const double measured_mm = std::abs(marks[1] - marks[0]) * 25.4 / 72;
        // 5 m is 5000 mm, so 50 mm at 1:100 and 25 mm at 1:200, within 0.1 mm.
        QVERIFY2(std::abs(measured_mm - 5000.0 / scale) < 0.1, qPrintable(QString::number(measured_mm)));
        if (title)
            for (const char* text : {"Maison", "Dupont", "Léa", "1:" , "05/03/2025"})
                QVERIFY2(found.join(' ').contains(QString::fromUtf8(text)), qPrintable(found.join(' ')));
    }

    // The same on an SVG page: the square's side and the marks' distance, the square centred in
    // the room for the drawing, the page in millimetres; also for a plan placed in its country's
    // grid, whose coordinates have ten digits in millimetres.
    void svg_scale_is_exact_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QPointF>("origin");
        QTest::newRow("metres, at the origin") << 6 << QPointF();
        QTest::newRow("millimetres, in the national grid") << 4 << QPointF(652000, 6861000);
    }
    void svg_scale_is_exact()
    {
        QFETCH(int, unit);
        QFETCH(QPointF, origin);
        CanvasScene s;
        fill_square(s, unit, origin);
        const PageSetup setup{page::find_format(u"A4"), Orientation::Landscape, 100, TitleBlock{"Essai", "", "A", ""}};
        const QString out = dir.filePath("scale.svg");
        QVERIFY(!export_page(s.canvas, out, FileType::Svg, setup));
        const Svg svg = parse_svg(out);
        // A4 landscape is 297 by 210 mm, within 0.3 mm.
        QVERIFY(std::abs(svg.page_mm.width() - 297) < 0.3 && std::abs(svg.page_mm.height() - 210) < 0.3);
        std::optional<QRectF> square;
        std::vector<double> marks;
        for (const SvgShape& shape : svg.shapes) {
            if (shape.text == "REPERE") marks.push_back(shape.points.first().x());
            // A polyline of four points or more is taken as the square; the last such one wins.
            if (shape.tag == "polyline" && shape.points.size() >= 4) square = shape.points.boundingRect();
        }
        QVERIFY(square);
        // 10 m at 1:100 is 100 mm.
        QVERIFY2(std::abs(square->width() - 100) < 0.1 && std::abs(square->height() - 100) < 0.1,
                 qPrintable(QString("%1 x %2").arg(square->width()).arg(square->height())));
        // Centred in the room above the title block: 10 mm margins, a band of 32 mm.
        const QPointF room_centre(svg.page_mm.width() / 2, 10 + (svg.page_mm.height() - 52) / 2);
        QVERIFY(QLineF(square->center(), room_centre).length() < 0.1);
        QCOMPARE(marks.size(), std::size_t(2));
        // 5 m at 1:100 is 50 mm.
        QVERIFY(std::abs(std::abs(marks[1] - marks[0]) - 50) < 0.1);
        // The drawing's texts and the title block's stay texts.
        QStringList texts;
        for (const SvgShape& shape : svg.shapes)
            if (shape.tag == "text") texts << shape.text;
        QVERIFY2(texts.contains("Essai") && texts.contains(QString::fromUtf8("Échelle")) && texts.contains("1:100"),
                 qPrintable(texts.join('|')));
    }

    // Qt's SVG renderer and librsvg draw the same picture of the written SVG.
    void svg_readers_agree()
    {
        CanvasScene s;
        fill_square(s, 6);
        // Lineweight 70, i.e. 0.70 mm, so the comparison includes a thick stroke.
        s.add(s.doc.add_circle(QPointF(5, 5), 3, {{"lineweight", std::int64_t(70)}}));
        s.add(s.doc.add_line(QPointF(0, 0), QPointF(10, 10)));
        const PageSetup setup{page::find_format(u"A4"), Orientation::Landscape, 0, TitleBlock{"Essai", "", "A", ""}};
        const QString out = dir.filePath("readers.svg");
        QVERIFY(!export_page(s.canvas, out, FileType::Svg, setup));
        QSvgRenderer qt(out);
        QVERIFY(qt.isValid());
        // Qt renders at the file's own size onto white paper.
        QImage ours(qt.defaultSize(), QImage::Format_ARGB32);
        ours.fill(Qt::white);
        {
            QPainter p(&ours);
            qt.render(&p);
        }
        const QString rsvg_png = dir.filePath("readers-rsvg.png");
        // librsvg renders onto white at the same pixel size; if it fails, the image read below is
        // null and the size check fails.
        run("rsvg-convert", {"-b", "white", "-w", QString::number(ours.width()), "-h", QString::number(ours.height()),
                             "-o", rsvg_png, out});
        const QImage theirs(rsvg_png);
        QCOMPARE(theirs.size(), ours.size());
        QRect box_ours, box_theirs;
        const int n_ours = dark_pixels(ours, &box_ours), n_theirs = dark_pixels(theirs, &box_theirs);
        // At least 1000 dark pixels, so the comparison below is not made on a near-empty picture.
        QVERIFY(n_ours > 1000);
        QVERIFY2(std::abs(n_ours - n_theirs) < 0.25 * n_ours, qPrintable(QString("%1 / %2").arg(n_ours).arg(n_theirs)));
        // The bounding boxes' opposite corners may differ by at most 4 pixels each.
        for (const auto& [a, b] : {std::pair(box_ours.topLeft(), box_theirs.topLeft()),
                                   std::pair(box_ours.bottomRight(), box_theirs.bottomRight())})
            QVERIFY2((a - b).manhattanLength() <= 4, qPrintable(QString("%1,%2 / %3,%4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())));
    }

    void raster_pages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSize>("size");
        QTest::newRow("PNG A4 landscape") << int(FileType::Png) << "A4" << true << QSize(3508, 2480);
        QTest::newRow("PNG A5 portrait") << int(FileType::Png) << "A5" << false << QSize(1748, 2480);
        QTest::newRow("JPEG A3 portrait") << int(FileType::Jpeg) << "A3" << false << QSize(3508, 4960);
        QTest::newRow("JPEG A5 landscape") << int(FileType::Jpeg) << "A5" << true << QSize(2480, 1748);
    }
    // The page's pixel size; a lineweight of 0.50 mm about 5.9 pixels wide at 300 dots per inch,
    // a line without one about 2.4 pixels (0.2 mm).
    void raster_pages()
    {
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(bool, landscape);
        QFETCH(QSize, size);
        CanvasScene s;
        s.doc.set_units(6);
        // Lineweight 50 is 0.50 mm, about 5.9 pixels at 300 dots per inch.
        s.add(s.doc.add_line(QPointF(0, 10), QPointF(10, 10), {{"lineweight", std::int64_t(50)}}));
        s.add(s.doc.add_line(QPointF(0, 0), QPointF(10, 0)));
        const PageSetup setup{page::find_format(format), landscape ? Orientation::Landscape : Orientation::Portrait,
                              100, std::nullopt};
        const QString out = dir.filePath(QString("page%1%2").arg(QTest::currentDataTag()).replace(' ', '_') +
                                         file_type_info(FileType(type)).extension);
        QVERIFY(!export_page(s.canvas, out, FileType(type), setup));
        QImageReader reader(out);
        QCOMPARE(reader.format(), QByteArray(type == int(FileType::Png) ? "png" : "jpeg"));
        QCOMPARE(reader.size(), size);
        const QImage image = reader.read();
        // Pixels per millimetre of this page, e.g. 3508 ÷ 297 ≈ 11.81 for A4 landscape.
        const double p = size.width() / page::size_mm(*setup.format, setup.orientation).width();
        // The same layout the export makes for the two lines, whose bounds are (0, 0, 10, 10),
        // with no title block at 1:100.
        const page::Layout l = page::lay_out(QRectF(QPointF(), size), p, false, 100, 1.0, QRectF(0, 0, 10, 10));
        const QTransform t = l.to_device();
        const int x = int(t.map(QPointF(5, 0)).x());
        // Scans down column x from 20 pixels above the thick line at y 10 to halfway towards the
        // thin one; the thin line's scan starts 20 pixels above y 0.
        const int thick = dark_run(image, x, int(t.map(QPointF(5, 10)).y()) - 20, int(t.map(QPointF(5, 5)).y()));
        const int thin = dark_run(image, x, int(t.map(QPointF(5, 0)).y()) - 20, int(t.map(QPointF(5, -5)).y()));
        // Within 1.5 pixels of 0.5 mm; the line without a weight within 1.5 pixels of 0.2 mm.
        QVERIFY2(std::abs(thick - 0.5 * p) <= 1.5, qPrintable(QString::number(thick)));
        QVERIFY2(std::abs(thin - 0.2 * p) <= 1.5, qPrintable(QString::number(thin)));
    }

    // A hatch stays vectors in a PDF (no image in it); on paper its lines show apart while they
    // are apart by more than their width, and as an even tint of their colour when closer.
    void hatches_on_paper_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("lines_apart");
        QTest::newRow("1:1, lines 3.2 mm apart") << 1 << true;
        QTest::newRow("1:20, lines 0.16 mm apart") << 20 << false;
    }
    void hatches_on_paper()
    {
        QFETCH(int, scale);
        QFETCH(bool, lines_apart);
        CanvasScene s;
        s.doc.set_units(4);
        // ANSI31 at 25.4: lines 3.175 mm apart in the drawing.
        s.add(test::add_hatch(s.msp(), false, 25.4, {test::square(0, 0, 100)}));
        s.add(s.doc.add_text("Hachure", QPointF(0, -20), 5));
        const PageSetup setup{page::find_format(u"A4"), Orientation::Portrait, scale, std::nullopt};
        const QString pdf = dir.filePath(QString("hachure-%1.pdf").arg(scale));
        QVERIFY(!export_page(s.canvas, pdf, FileType::Pdf, setup));
        const QStringList images = run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
        // pdfimages -list prints two header lines; any further line would be an image.
        QCOMPARE(images.size(), 2);  // the list's two header lines, no image
        // The text must be there, so the PDF was actually drawn.
        QVERIFY(run("pdftotext", {pdf, "-"}).contains("Hachure"));
        const QString png = dir.filePath(QString("hachure-%1.png").arg(scale));
        QVERIFY(!export_page(s.canvas, png, FileType::Png, setup));
        const QImage image(png);
        // A4 portrait is 210 mm wide.
        const double p = image.width() / 210.0;
        const page::Layout l = page::lay_out(QRectF(QPointF(), image.size()), p, false, scale, 0.001,
                                             s.canvas.drawing_bounds());
        // The middle of the hatch, a square of 3 mm on paper at most.
        const QRect inside = l.to_device().mapRect(QRectF(35, 35, 30, 30)).toRect() & QRect(0, 0, 36, 36).translated(
                                 l.to_device().map(QPointF(50, 50)).toPoint() - QPoint(18, 18));
        int white = 0, green = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                white += c == QColor(Qt::white);
                // A pixel counts as hatch when its green exceeds its red by more than 40.
                green += c.green() > c.red() + 40;
            }
        QVERIFY2(green > 0, qPrintable(QString::number(green)));
        // White shows between the lines only when they are apart.
        QCOMPARE(white > 0, lines_apart);
    }

    // The canvas is paper only while the page is drawn: a selected entity comes out in its own
    // colour, without the print area's frame or the snap marker, and the dark palette, the
    // grid, the frame, the marker, the screen widths and the highlight are back afterwards.
    void canvas_restored_after_export()
    {
        CanvasScene s;
        s.canvas.set_theme("dark");
        s.canvas.update_styles();
        s.canvas.show_grid = true;
        // Colour 1 is red.
        dxf::Entity* red = s.add(s.doc.add_line(QPointF(0, 5), QPointF(10, 5), {{"color", std::int64_t(1)}}));
        s.canvas.set_print_area(QRectF(0, 0, 10, 10));
        s.canvas.show_snap_marker(QPointF(8, 5), "endpoint");
        s.canvas.set_entity_selected(red, true);
        auto pen_of = [&](dxf::Entity* e) { return dynamic_cast<QGraphicsLineItem*>(s.item(e))->pen(); };
        const QColor highlight = pen_of(red).color();
        // While selected, the line is drawn in a colour other than red.
        QVERIFY(highlight != QColor(Qt::red));
        const PageSetup setup{page::find_format(u"A5"), Orientation::Landscape, 0, std::nullopt};
        const QString out = dir.filePath("restored.png");
        QVERIFY(!export_page(s.canvas, out, FileType::Png, setup));

        const QImage image(out);
        const double p = image.width() / 210.0;
        // The layout the export makes for the print area (0, 0, 10, 10), fitted, without a title
        // block, on the A5 page.
        const page::Layout l = page::lay_out(QRectF(QPointF(), image.size()), p, false, 0, 1.0, QRectF(0, 0, 10, 10));
        const QTransform t = l.to_device();
        // On paper the selected line is pure red, not the highlight.
        QCOMPARE(image.pixelColor(t.map(QPointF(2, 5)).toPoint()), QColor(Qt::red));
        // Along the print area's top edge, where its dashed frame would be: white paper.
        const int top = int(std::round(t.map(QPointF(0, 10)).y()));
        for (int x = int(t.map(QPointF(1, 10)).x()); x < int(t.map(QPointF(9, 10)).x()); ++x)
            QVERIFY2(image.pixelColor(x, top) == QColor(Qt::white), qPrintable(QString::number(x)));
        // Around the marker's place, above and below the line: white paper.
        const QPoint marker = t.map(QPointF(8, 5)).toPoint();
        // A box of 41 × 41 pixels about the marker, leaving out the nine rows round the line
        // itself.
        for (int dy = -20; dy <= 20; ++dy)
            for (int dx = -20; dx <= 20; ++dx)
                if (std::abs(dy) > 4)
                    QVERIFY2(image.pixelColor(marker + QPoint(dx, dy)) == QColor(Qt::white),
                             qPrintable(QString("%1,%2").arg(dx).arg(dy)));

        // Each screen setting is back after the export: theme, grid, print area frame, snap
        // marker, screen lineweight scale, highlight and a thin screen pen.
        QCOMPARE(theme::current_name(), QString("dark"));
        QVERIFY(s.canvas.show_grid);
        QVERIFY(s.canvas.print_area_item && s.canvas.print_area_item->isVisible());
        QVERIFY(s.canvas.snap_marker->isVisible());
        QCOMPARE(s.canvas.lineweight_px_per_mm, Canvas::SCREEN_PX_PER_MM);
        QCOMPARE(pen_of(red).color(), highlight);
        QVERIFY(pen_of(red).widthF() < 1.5);
    }

    // The plot condition ends also when the page fails: a page that cannot be written leaves
    // the palette as it was, nothing at the target and nothing beside it.
    void unwritable_output_leaves_nothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder missing") << "absent/plan.pdf";
        QTest::newRow("under a file") << "fichier.txt/plan.pdf";
        QTest::newRow("a folder") << "dossier";
    }
    void unwritable_output_leaves_nothing()
    {
        QFETCH(QString, target);
        QTemporaryDir here;
        // An empty file and a folder give the second and third targets something to collide with.
        QFile file(here.filePath("fichier.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QDir(here.path()).mkdir("dossier"));
        // Hidden entries are listed too, so that a temporary file left beside the target is
        // caught.
        const QStringList before = QDir(here.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        CanvasScene s;
        s.canvas.set_theme("dark");
        fill_square(s, 6);
        for (const FileType type : {FileType::Pdf, FileType::Svg, FileType::Png}) {
            // Tried with a default page setup for each of the three file types.
            const auto failed = export_page(s.canvas, here.filePath(target), type, {});
            QVERIFY(failed && !failed->isEmpty());
            // The folder listing is unchanged: no file written or left behind.
            QCOMPARE(QDir(here.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
            QVERIFY(QDir(here.filePath("dossier")).isEmpty());
            // The dark theme set before the export is still the current one.
            QCOMPARE(theme::current_name(), QString("dark"));
        }
    }

    // An export over an existing file replaces it whole.
    void existing_file_replaced()
    {
        const QString out = dir.filePath("remplace.pdf");
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Content that is not a PDF, which pdfinfo could not read.
        old.write("ancien contenu");
        old.close();
        CanvasScene s;
        fill_square(s, 6);
        QVERIFY(!export_page(s.canvas, out, FileType::Pdf, {}));
        // pdfinfo now finds a page size, so the old content was replaced by a whole PDF.
        QVERIFY(pdf_page_points(out).isValid());
        // Only the one file matching remplace* remains: no copy or temporary file beside it.
        QVERIFY(QDir(dir.path()).entryList({"remplace*"}).size() == 1);
    }
};

KORVEL_TEST_MAIN(TestExport)

}  // namespace test_export

#include "test_export.moc"
