#include "core/document.h"
#include "core/support_env.h"
#include "view/entity_items.h"
#include "view/theme.h"

#include "dxf/entities.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace test_mtext_layout {

using namespace korvel;

namespace {

// A multi-line text built alone: its item and the transform from its layout to the drawing.
struct Drawn {
    std::unique_ptr<TextItem> item;
    QTransform to_drawing;

    const TextFragment* piece(const QString& text) const
    {
        for (const TextFragment& f : item->content().fragments)
            if (f.text == text) return &f;
        return nullptr;
    }
    // Where a point of a piece's font coordinates stands on the drawing.
    QPointF at(const TextFragment& f, QPointF p) const { return (fragment_transform(f) * to_drawing).map(p); }
    // The box of a piece's letters on the drawing, measured on their outlines.
    QRectF letters(const TextFragment& f) const
    {
        QPainterPath path;
        path.addText(QPointF(0, 0), face_font(f.face), f.text);
        return (fragment_transform(f) * to_drawing).map(path).boundingRect();
    }
    double baseline_y(const TextFragment& f) const { return at(f, QPointF(0, 0)).y(); }
};

struct MText {
    Document doc;
    dxf::Entity* entity;
    explicit MText(const QString& raw, double height = 2.0, int attachment = 1)
        : entity(dxf::add_mtext(doc.modelspace(), raw.toStdString(), {0, 0, 0}, height, attachment, 0.0))
    {
    }
    Drawn draw() const
    {
        std::unique_ptr<TextItem> item(create_mtext_item(*entity));
        const QTransform t = item->sceneTransform();
        return {std::move(item), t};
    }
};

bool near(double a, double b, double tol = 1e-6) { return std::abs(a - b) < tol; }

}  // namespace

// Multi-line texts laid out with their inline formatting, as other programs draw them.
class TestMTextLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }
    void init() { theme::set_current("light"); }

    // The style a code gives a piece of a text 2 tall, measured on its drawn letters.
    void inline_styles_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("oblique");
        QTest::addColumn<QString>("color");
        QTest::newRow("relative height") << "a{\\H2x;H}c" << "H" << 4.0 << 1.0 << 0.0 << "";
        QTest::newRow("text after the group") << "a{\\H2x;H}E" << "E" << 2.0 << 1.0 << 0.0 << "";
        QTest::newRow("absolute height") << "a\\H5;H" << "H" << 5.0 << 1.0 << 0.0 << "";
        QTest::newRow("width") << "a{\\W0.5;H}" << "H" << 2.0 << 0.5 << 0.0 << "";
        QTest::newRow("oblique") << "{\\Q20;H}a" << "H" << 2.0 << 1.0 << 20.0 << "";
        QTest::newRow("colour index") << "{\\C1;H}a" << "H" << 2.0 << 1.0 << 0.0 << "#ff0000";
        QTest::newRow("true colour") << "{\\c65280;H}a" << "H" << 2.0 << 1.0 << 0.0 << "#00ff00";
        QTest::newRow("bold font") << "a{\\fDejaVu Sans|b1|i0;H}" << "H" << 2.0 << 1.0 << 0.0 << "";
    }
    void inline_styles()
    {
        QFETCH(QString, raw);
        QFETCH(QString, piece);
        QFETCH(double, height);
        QFETCH(double, width);
        QFETCH(double, oblique);
        QFETCH(QString, color);
        const Drawn d = MText(raw).draw();
        const TextFragment* f = d.piece(piece);
        QVERIFY2(f, qPrintable(raw));
        const QRectF box = d.letters(*f);
        QVERIFY2(std::abs(box.height() - height) < 0.05 * height, qPrintable(QString::number(box.height())));
        // The width against the same letter unstretched at that height.
        QPainterPath upright;
        upright.addText(QPointF(0, 0), face_font(f->face), piece);
        const double natural = upright.boundingRect().width() / upright.boundingRect().height() * box.height();
        const double lean = height * std::tan(oblique * std::numbers::pi / 180);
        QVERIFY2(std::abs(box.width() - lean - natural * width) < 0.05 * height, qPrintable(QString::number(box.width())));
        // The top of the capitals leans right by the oblique angle.
        const QPointF foot = d.at(*f, QPointF(0, 0));
        const QPointF head = (fragment_transform(*f) * d.to_drawing).map(QPointF(0, -1)) - foot;
        QVERIFY(near(head.x() / head.y(), std::tan(oblique * std::numbers::pi / 180), 1e-9));
        QCOMPARE(f->color ? f->color->name() : QString(), color);
    }

    // Stacked parts stand one above the other after the text before them, smaller than it: a
    // tolerance "75 +0/-0.05" no longer reads "750/-0.05" on one line.
    void stacked_parts_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("bottom");
        QTest::addColumn<QString>("kind");
        QTest::newRow("tolerance") << "75\\S+0^-0.05;" << "+0" << "-0.05" << "^";
        QTest::newRow("fraction") << "75\\S1/32;" << "1" << "32" << "/";
        QTest::newRow("diagonal") << "75\\S3#4;" << "3" << "4" << "#";
    }
    void stacked_parts()
    {
        QFETCH(QString, raw);
        QFETCH(QString, top);
        QFETCH(QString, bottom);
        QFETCH(QString, kind);
        const Drawn d = MText(raw).draw();
        QCOMPARE(d.item->text(), "75" + top + "/" + bottom);
        const TextFragment *before = d.piece("75"), *up = d.piece(top), *down = d.piece(bottom);
        QVERIFY(before && up && down);
        const QRectF b = d.letters(*before), u = d.letters(*up), w = d.letters(*down);
        QVERIFY(u.left() >= b.right() && w.left() >= b.right());
        QVERIFY(u.height() < 0.8 * b.height() && w.height() < 0.8 * b.height());
        // Drawing y is up: the upper part's baseline above the lower part's.
        QVERIFY(d.baseline_y(*up) > d.baseline_y(*down));
        const auto& rules = d.item->content().rules;
        if (kind == "^") {
            QVERIFY(near(d.at(*up, {}).x(), d.at(*down, {}).x()));
            QVERIFY(w.bottom() < u.top());  // the parts do not overlap
            QVERIFY(rules.empty());
        } else if (kind == "/") {
            QVERIFY(near(u.center().x(), w.center().x(), 0.05));
            QCOMPARE(rules.size(), std::size_t(1));
            const QLineF bar = d.to_drawing.map(rules.front().line);
            QVERIFY(near(bar.dy(), 0) && bar.length() >= std::max(u.width(), w.width()));
            QVERIFY(w.bottom() < bar.y1() && bar.y1() < u.top());
        } else {
            QVERIFY(u.right() <= w.left());
            QCOMPARE(rules.size(), std::size_t(1));
            const QLineF slash = d.to_drawing.map(rules.front().line);
            QVERIFY(slash.dx() > 0 && slash.dy() > 0);
        }
    }

    // The pitch between two baselines: two thirds of the upper line's capitals below it, then the
    // lower line's, times the factor; exactly 5/3 the text's height whatever the letters when so set.
    void line_spacing_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("pitch");
        QTest::newRow("equal lines") << "A\\PB" << 1 << 1.0 << 2 * 5 / 3.0;
        QTest::newRow("taller second line") << "A\\P{\\H3x;B}" << 1 << 1.0 << 2 * 2 / 3.0 + 6;
        QTest::newRow("taller second line, exact") << "A\\P{\\H3x;B}" << 2 << 1.0 << 2 * 5 / 3.0;
        QTest::newRow("factor") << "A\\PB" << 1 << 1.5 << 1.5 * 2 * 5 / 3.0;
    }
    void line_spacing()
    {
        QFETCH(QString, raw);
        QFETCH(int, style);
        QFETCH(double, factor);
        QFETCH(double, pitch);
        MText m(raw);
        m.entity->set_int(73, style);
        m.entity->set_real(44, factor);
        const Drawn d = m.draw();
        const double a = d.baseline_y(*d.piece("A")), b = d.baseline_y(*d.piece("B"));
        QVERIFY2(near(a - b, pitch), qPrintable(QString::number(a - b)));
    }

    // Indents are in character heights: the first line from the left indent, the others at it;
    // a paragraph aligned right ends its lines at the frame's right edge.
    void paragraph_indents_and_alignment()
    {
        MText m("\\pi1,l2;Mur porteur\\P\\pi0,l0,qr;Enduit");
        const double word = QFontMetricsF(TextItem::font()).horizontalAdvance("Mur porteur") * 2.0 / TextItem::cap_height();
        m.entity->set_real(41, word * 0.8 + 4.0);
        const Drawn d = m.draw();
        QCOMPARE(d.item->text(), QString("Mur\nporteur\nEnduit"));
        QVERIFY(near(d.at(*d.piece("Mur"), {}).x(), 6.0));
        QVERIFY(near(d.at(*d.piece("porteur"), {}).x(), 4.0));
        const TextFragment* right = d.piece("Enduit");
        QVERIFY(near(d.at(*right, QPointF(right->advance / right->scale, 0)).x(), word * 0.8 + 4.0));
    }

    // A non-breaking space holds its words on one line.
    void non_breaking_space_holds_words()
    {
        MText m("Cote 10\\~m");
        m.entity->set_real(41, QFontMetricsF(TextItem::font()).horizontalAdvance("Cote 10") * 2.0 / TextItem::cap_height());
        QCOMPARE(m.draw().item->text(), QString("Cote\n10 m"));
    }

    // Columns stand side by side, a column width and a gutter apart, each from the top.
    void columns_side_by_side()
    {
        MText m("Un\\NDeux");
        for (const dxf::Tag& tag : {dxf::Tag::make_str(101, "Embedded Object"), dxf::Tag::make_int(71, 1),
                                    dxf::Tag::make_int(72, 2), dxf::Tag::make_real(44, 20.0), dxf::Tag::make_real(45, 5.0)})
            m.entity->tags().push_back(tag);
        const Drawn d = m.draw();
        const QPointF one = d.at(*d.piece("Un"), {}), two = d.at(*d.piece("Deux"), {});
        QVERIFY(near(two.x() - one.x(), 25.0));
        QVERIFY(near(two.y(), one.y()));
    }

    // Underlines stand below the baseline, overlines above the capitals, strike-throughs across
    // them, along the words they mark.
    void decorations_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("underline") << "a\\Lsous\\l" << -1.0 << 0.0;
        QTest::newRow("overline") << "a\\Osur\\o" << 1.0 << 2.0;
        QTest::newRow("strike") << "a\\Kbarre\\k" << 0.2 << 0.8;
    }
    void decorations()
    {
        QFETCH(QString, raw);
        QFETCH(double, low);
        QFETCH(double, high);
        const Drawn d = MText(raw).draw();
        const auto& rules = d.item->content().rules;
        QCOMPARE(rules.size(), std::size_t(1));
        const QLineF line = d.to_drawing.map(rules.front().line);
        const TextFragment& marked = d.item->content().fragments.back();
        const double y = (line.y1() - d.baseline_y(marked)) / 2.0;
        QVERIFY2(y > low && y < high, qPrintable(QString::number(y)));
        QVERIFY(near(line.x1(), d.at(marked, {}).x()));
        QVERIFY(near(line.length(), marked.advance * 2.0 / TextItem::cap_height()));
        QVERIFY(!d.piece("a") || d.letters(*d.piece("a")).right() <= line.x1() + 1e-9);
    }

    // A highlight paints the pieces with colours of their own too; the item's colour again
    // gives them theirs back.
    void highlight_covers_inline_colours()
    {
        const Drawn d = MText("{\\C1;ROUGE}").draw();
        auto red_pixels = [&] {
            QImage image(400, 100, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            const QRectF box = d.item->boundingRect();
            painter.setWorldTransform(QTransform::fromTranslate(-box.left(), -box.top()) *
                                      QTransform::fromScale(400 / box.width(), 100 / box.height()));
            QStyleOptionGraphicsItem option;
            d.item->paint(&painter, &option, nullptr);
            painter.end();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
                }
            return n;
        };
        QVERIFY(red_pixels() > 100);
        d.item->set_color(Qt::blue, true);
        QCOMPARE(red_pixels(), 0);
        d.item->set_color(Qt::black);
        QVERIFY(red_pixels() > 100);
    }
};

KORVEL_TEST_MAIN(TestMTextLayout)

}  // namespace test_mtext_layout

#include "test_mtext_layout.moc"
