// The look of real drawings: each file of the DXF corpus that has a stored picture made by an
// independent renderer (ezdxf's drawing add-on, scripts/render_compare.py --store) is painted
// again over the same view and compared with a tolerant measure; its difference must stay within
// the threshold stored beside it, so a change that spoils the look of real files fails here.
#include "view/offscreen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include "test_main.h"
#include <QTextStream>

#include <vector>

namespace test_corpus_look {

namespace {

QString corpus_dir() { return QStringLiteral(KORVEL_SOURCE_DIR "/../shared/dxf-corpus"); }
QString looks_dir() { return QStringLiteral(KORVEL_SOURCE_DIR "/tests/view/looks"); }

// The same measure as the comparison script: a pixel is ink when its three channels together
// stand more than INK_LEVEL from white; ink within BLUR_PX of ink in the other picture matches.
constexpr int INK_LEVEL = 90;
constexpr int BLUR_PX = 2;

struct Mask {
    int width = 0, height = 0;
    std::vector<char> ink;
    bool at(int x, int y) const { return ink[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0; }
};

Mask ink_of(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    Mask m{image.width(), image.height(), std::vector<char>(std::size_t(image.width()) * std::size_t(image.height()))};
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            m.ink[std::size_t(y) * std::size_t(m.width) + std::size_t(x)] =
                765 - qRed(c) - qGreen(c) - qBlue(c) > INK_LEVEL;
        }
    }
    return m;
}

Mask widened(const Mask& m)
{
    Mask out{m.width, m.height, std::vector<char>(m.ink.size())};
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            if (!m.at(x, y)) continue;
            for (int dy = -BLUR_PX; dy <= BLUR_PX; ++dy)
                for (int dx = -BLUR_PX; dx <= BLUR_PX; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < m.width && v < m.height)
                        out.ink[std::size_t(v) * std::size_t(m.width) + std::size_t(u)] = 1;
                }
        }
    return out;
}

// Share of both pictures' ink with no ink near it in the other: 0 the same, 1 nothing shared.
double difference(const Mask& a, const Mask& b)
{
    const Mask wa = widened(a), wb = widened(b);
    long total = 0, lone = 0;
    for (std::size_t i = 0; i < a.ink.size(); ++i) {
        total += a.ink[i] + b.ink[i];
        lone += (a.ink[i] && !wb.ink[i]) + (b.ink[i] && !wa.ink[i]);
    }
    return total == 0 ? 0.0 : double(lone) / double(total);
}

}  // namespace

class TestCorpusLook : public QObject {
    Q_OBJECT

private slots:
    void measure_data()
    {
        QTest::addColumn<QImage>("a");
        QTest::addColumn<QImage>("b");
        QTest::addColumn<double>("expected");
        QImage blank(40, 20, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QImage left = blank, right = blank, near_left = blank, pale = blank;
        for (int y = 5; y < 15; ++y) {
            left.setPixel(10, y, qRgb(0, 0, 0));
            near_left.setPixel(12, y, qRgb(0, 0, 0));
            right.setPixel(30, y, qRgb(200, 0, 0));
            pale.setPixel(30, y, qRgb(240, 240, 240));
        }
        QTest::newRow("nothing in either") << blank << blank << 0.0;
        QTest::newRow("the same line") << left << left << 0.0;
        QTest::newRow("two pixels aside") << left << near_left << 0.0;
        QTest::newRow("apart") << left << right << 1.0;
        QTest::newRow("one has nothing") << left << blank << 1.0;
        QTest::newRow("too pale to be ink") << left << pale << 1.0;
    }

    void measure()
    {
        QFETCH(QImage, a);
        QFETCH(QImage, b);
        QFETCH(double, expected);
        QCOMPARE(difference(ink_of(a), ink_of(b)), expected);
    }

    void looks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QRectF>("view");
        QTest::addColumn<double>("threshold");
        if (!QDir(corpus_dir()).exists()) QSKIP("pas de corpus DXF à côté des sources (../shared/dxf-corpus)");
        QFile index(looks_dir() + "/looks.tsv");
        QVERIFY2(index.open(QIODevice::ReadOnly), "tests/view/looks/looks.tsv manque");
        QTextStream in(&index);
        in.readLine();
        while (!in.atEnd()) {
            const QStringList row = in.readLine().split('\t');
            if (row.size() != 7) continue;
            const QRectF view(QPointF(row[2].toDouble(), row[3].toDouble()), QPointF(row[4].toDouble(), row[5].toDouble()));
            QTest::newRow(qPrintable(row[0])) << corpus_dir() + "/" + row[0] << looks_dir() + "/" + row[1] << view
                                              << row[6].toDouble();
        }
    }

    void looks()
    {
        QFETCH(QString, file);
        QFETCH(QString, reference);
        QFETCH(QRectF, view);
        QFETCH(double, threshold);
        if (!QFile::exists(file)) QSKIP("fichier absent du corpus");
        const QImage expected(reference);
        QVERIFY2(!expected.isNull(), qPrintable(reference));
        const korvel::OffscreenPicture ours = korvel::paint_offscreen(file, expected.size(), view);
        QCOMPARE(ours.image.size(), expected.size());
        const double diff = difference(ink_of(ours.image), ink_of(expected));
        if (diff > threshold && !qEnvironmentVariableIsEmpty("KORVEL_LOOK_FAILURES"))
            ours.image.save(qEnvironmentVariable("KORVEL_LOOK_FAILURES") + "/" + QFileInfo(reference).fileName());
        QVERIFY2(diff <= threshold, qPrintable(QString("écart %1 > seuil %2").arg(diff).arg(threshold)));
    }
};

KORVEL_TEST_MAIN(TestCorpusLook)

}  // namespace test_corpus_look

#include "test_corpus_look.moc"
