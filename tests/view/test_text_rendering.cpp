#include "core/support_env.h"
#include "view/entity_items.h"
#include "view/support_scene.h"
#include "view/theme.h"

#include "dxf/entities.h"

#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <numbers>

namespace test_text_rendering {

using namespace korvel;

namespace {

bool near(QPointF a, QPointF b, double tol = 1e-6) { return QLineF(a, b).length() < tol; }

dxf::Vec3 v(double x, double y) { return {x, y, 0}; }

using Scene = CanvasScene;

// Loads a drawing written as its tags, one a line.
bool load_tags(Scene& s, std::initializer_list<const char*> tags)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tags.dxf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    for (const char* tag : tags) file.write(QByteArray(tag) + "\n");
    file.close();
    s.doc.load_dxf(path);
    return true;
}

}  // namespace

// Where texts, multi-line texts and attribute values stand and how large they are drawn.
class TestTextRendering : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }
    void init() { theme::set_current("light"); }

    void text_height_and_baseline()
    {
        Scene s;
        dxf::Entity* t = dxf::add_text(s.msp(), "Hg", v(10, 20), 0.0, 0.0);
        t->set_real(40, 0.0);
        s.add(t);
        auto* item = s.item_as<TextItem>(t);
        QVERIFY(item);
        const QTransform m = item->sceneTransform();
        QVERIFY(near(m.map(QPointF(0, TextItem::ascent())), QPointF(10, 20)));
        // A text without a height is 2.5 tall, its capitals measuring it.
        QVERIFY(near(m.map(QPointF(0, TextItem::ascent() - TextItem::cap_height())), QPointF(10, 22.5)));
        QCOMPARE(item->text(), QString("Hg"));
    }

    // The capitals drawn are as tall as the text's height: measured on the letters' outlines.
    void capitals_are_the_text_height_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("TEXT") << "TEXT";
        QTest::newRow("MTEXT") << "MTEXT";
        QTest::newRow("ATTDEF") << "ATTDEF";
    }
    void capitals_are_the_text_height()
    {
        QFETCH(QString, type);
        Scene s;
        dxf::Entity* t = type == "MTEXT" ? dxf::add_mtext(s.msp(), "HEH", v(0, 0), 10.0, 1)
                                         : dxf::add_text(s.msp(), "HEH", v(0, 0), 10.0, 0.0);
        if (type == "ATTDEF") {
            dxf::Entity* attdef = s.doc.dxf_doc().new_entity("ATTDEF");
            attdef->tags() = t->tags();
            attdef->set_str(2, "REPERE");
            s.msp().attach(attdef);
            t = attdef;
        }
        s.add(t);
        auto* item = s.item_as<TextItem>(t);
        QVERIFY(item);
        QPainterPath letters;
        letters.addText(QPointF(0, TextItem::ascent()), TextItem::font(), "HEH");
        const QRectF drawn = item->sceneTransform().map(letters).boundingRect();
        QVERIFY2(std::abs(drawn.height() - 10.0) < 0.2, qPrintable(QString::number(drawn.height())));
    }

    // A single-line text's control codes draw their symbols and rules; a centred one stays
    // centred on its alignment point.
    void text_control_codes()
    {
        Scene s;
        dxf::Entity* t = dxf::add_text(s.msp(), "%%c20 %%uSous%%u", v(0, 0), 2.0, 0.0);
        t->set_int(72, 1);
        t->set_point(11, v(50, 10));
        s.add(t);
        auto* item = s.item_as<TextItem>(t);
        QVERIFY(item);
        QCOMPARE(item->text(), QString("\u230020 Sous"));
        const QTransform m = item->sceneTransform();
        const QPointF start = m.map(QPointF(0, item->baseline(0))), end = m.map(QPointF(item->advance(), item->baseline(0)));
        QVERIFY(near((start + end) / 2, QPointF(50, 10)));
        QCOMPARE(item->content().rules.size(), std::size_t(1));
        const QLineF under = m.map(item->content().rules.front().line);
        QVERIFY(under.y1() < 10 && near(under.p2(), QPointF(end.x(), under.y2())));
    }

    // A text is drawn in its style's TrueType font where the system has it, named by the style's
    // extended data or its font file; in the entity font otherwise, shape fonts included; its
    // capitals as tall as its height whatever the font.
    void style_font_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<bool>("bold");
        QTest::newRow("family of the extended data") << "arial.ttf" << "DejaVu Serif" << 0 << "DejaVu Serif" << false;
        QTest::newRow("bold by the extended data") << "" << "DejaVu Serif" << 0x2000000 << "DejaVu Serif" << true;
        QTest::newRow("font file named after its family") << "DejaVuSerif.ttf" << "" << 0 << "DejaVu Serif" << false;
        QTest::newRow("font the system lacks") << "isocpeur.ttf" << "" << 0 << "" << false;
        QTest::newRow("shape font") << "romans.shx" << "" << 0 << "" << false;
    }
    void style_font()
    {
        QFETCH(QString, file);
        QFETCH(QString, family);
        QFETCH(int, flags);
        QFETCH(QString, drawn);
        QFETCH(bool, bold);
        Scene s;
        dxf::Entity* style = s.doc.dxf_doc().table("STYLE")->add("Cartouche");
        style->set_str(3, file.toStdString());
        if (!family.isEmpty())
            style->set_xdata("ACAD", {dxf::Tag::make_str(1000, family.toStdString()), dxf::Tag::make_int(1071, flags)});
        dxf::Entity* t = dxf::add_text(s.msp(), "HEH", v(0, 0), 10.0, 0.0);
        t->set_str(7, "Cartouche");
        s.add(t);
        auto* item = s.item_as<TextItem>(t);
        QVERIFY(item);
        const TextFragment& f = item->content().fragments.front();
        QCOMPARE(f.face.family, drawn);
        QCOMPARE(f.face.bold, bold);
        QPainterPath letters;
        letters.addText(QPointF(0, 0), face_font(f.face), "HEH");
        const QRectF box = (fragment_transform(f) * item->sceneTransform()).map(letters).boundingRect();
        QVERIFY2(std::abs(box.height() - 10.0) < 0.2, qPrintable(QString::number(box.height())));
        QVERIFY2(std::abs(box.bottom() - 10.0) < 0.2 && std::abs(box.left()) < 1.5, qPrintable(QString::number(box.left())));
    }

    // A justified text stands on its alignment point, its width, slant and mirroring applied: the
    // outline of its capitals checked against the point.
    void justified_text_stands_on_its_alignment_point_data()
    {
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<double>("width_factor");
        QTest::addColumn<int>("mirror");
        QTest::addColumn<QString>("edge");
        QTest::newRow("right top") << 2 << 3 << 1.0 << 0 << "right top";
        QTest::newRow("centre middle, wide") << 1 << 2 << 2.0 << 0 << "centre middle";
        QTest::newRow("left baseline, backward: ends on the first point") << 0 << 0 << 1.0 << 2 << "right bottom first";
        QTest::newRow("fit between the two points") << 5 << 0 << 1.0 << 0 << "fit";
    }
    void justified_text_stands_on_its_alignment_point()
    {
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(double, width_factor);
        QFETCH(int, mirror);
        QFETCH(QString, edge);
        Scene s;
        dxf::Entity* t = dxf::add_text(s.msp(), "HIH", v(10, 20), 4.0, 0.0);
        t->set_int(72, horizontal);
        t->set_int(73, vertical);
        t->set_real(41, width_factor);
        t->set_int(71, mirror);
        t->set_point(11, v(50, 60));
        s.add(t);
        auto* item = s.item_as<TextItem>(t);
        QVERIFY(item);
        QPainterPath letters;
        letters.addText(QPointF(0, TextItem::ascent()), TextItem::font(), "HIH");
        const QRectF r = item->sceneTransform().map(letters).boundingRect();
        // Letters stand a little inside their advance: a tolerance of some 15 % of the height.
        const double tol = 0.6;
        auto close = [tol](double a, double b) { return std::abs(a - b) < tol; };
        const QString got = QString("(%1, %2) to (%3, %4)").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
        if (edge != "fit") QVERIFY2(std::abs(r.height() - 4.0) < 0.1, qPrintable(got));
        if (edge == "right top") {
            QVERIFY2(close(r.right(), 50) && close(r.bottom(), 60), qPrintable(got));
        } else if (edge == "centre middle") {
            QVERIFY2(close(r.center().x(), 50) && close(r.center().y(), 60), qPrintable(got));
            const double upright = letters.boundingRect().width() * 4.0 / TextItem::cap_height();
            QVERIFY2(std::abs(r.width() - 2 * upright) < 1e-6, qPrintable(got));
        } else if (edge == "right bottom first") {
            QVERIFY2(close(r.right(), 10) && close(r.top(), 20), qPrintable(got));
        } else {
            // From (10, 20) to (50, 60): the letters run up the diagonal, their capitals 4 tall.
            const QPointF centre = item->sceneTransform().map(letters).boundingRect().center();
            const QPointF middle_of_base(30, 40);
            QVERIFY2(QLineF(centre, middle_of_base).length() < 2.5, qPrintable(got));
            const QPointF end = item->sceneTransform().map(QPointF(item->advance(), TextItem::ascent()));
            QVERIFY2(near(end, QPointF(50, 60)), qPrintable(got));
        }
    }

    void rotated_text_reads_counter_clockwise()
    {
        Scene s;
        dxf::Entity* t = s.add(dxf::add_text(s.msp(), "A", v(0, 0), 2.0, 90.0));
        const QTransform m = s.item(t)->sceneTransform();
        // Along the baseline is up the page.
        const QPointF along = m.map(QPointF(10, TextItem::ascent()));
        QVERIFY(std::abs(along.x()) < 1e-9);
        QVERIFY(along.y() > 0);
    }

    void mtext_attachment_data()
    {
        QTest::addColumn<int>("attachment");
        QTest::addColumn<QString>("corner");
        QTest::newRow("1 top left") << 1 << "top-left";
        QTest::newRow("5 centre") << 5 << "centre";
        QTest::newRow("9 bottom right") << 9 << "bottom-right";
        QTest::newRow("0 behaves as 3") << 0 << "top-right";
        QTest::newRow("10 behaves as 7") << 10 << "bottom-left";
    }
    void mtext_attachment()
    {
        QFETCH(int, attachment);
        QFETCH(QString, corner);
        Scene s;
        dxf::Entity* m = dxf::add_mtext(s.msp(), "Line one\\PSecond line", v(100, 50), 3.0, 1);
        m->set_int(71, attachment);
        s.add(m);
        auto* item = s.item_as<TextItem>(m);
        QVERIFY(item);
        QCOMPARE(item->text(), QString("Line one\nSecond line"));
        // From the first line's capitals to the last baseline: 3 tall, then one pitch of 5/3 the
        // height. Scene rectangles have y up: the drawing's top edge is bottom().
        const QRectF r = item->sceneTransform().mapRect(item->frame());
        QVERIFY(std::abs(r.height() - (3.0 + dxf::MTEXT_LINE_PITCH * 3.0)) < 1e-6);
        const QPointF at = corner == "top-left"       ? QPointF(r.left(), r.bottom())
                           : corner == "centre"       ? r.center()
                           : corner == "bottom-right" ? QPointF(r.right(), r.top())
                           : corner == "top-right"    ? QPointF(r.right(), r.bottom())
                                                      : QPointF(r.left(), r.top());
        QVERIFY2(near(at, QPointF(100, 50)), qPrintable(corner));
    }

    // Each line of a multi-line text stands on the side of its attachment: a text attached at its
    // bottom right has every line ending on the insertion point's vertical.
    void mtext_lines_follow_their_attachment_data()
    {
        QTest::addColumn<int>("attachment");
        QTest::addColumn<double>("fraction");
        QTest::newRow("7 left") << 7 << 0.0;
        QTest::newRow("8 centre") << 8 << 0.5;
        QTest::newRow("9 right") << 9 << 1.0;
    }
    void mtext_lines_follow_their_attachment()
    {
        QFETCH(int, attachment);
        QFETCH(double, fraction);
        Scene s;
        dxf::Entity* m = dxf::add_mtext(s.msp(), "Une ligne longue\\PCourte", v(100, 50), 3.0, attachment);
        s.add(m);
        auto* item = s.item_as<TextItem>(m);
        QVERIFY(item);
        const QTransform t = item->sceneTransform();
        for (qsizetype i = 0; i < 2; ++i) {
            const double x = item->line_start(i) + fraction * item->line_width(i);
            QVERIFY2(std::abs(t.map(QPointF(x, TextItem::ascent())).x() - 100) < 1e-6, qPrintable(QString::number(i)));
        }
        QVERIFY(item->line_width(1) < item->line_width(0));
    }

    // A direction vector turns a multi-line text whatever its angle says; the spacing factor
    // widens its lines.
    void mtext_direction_and_spacing()
    {
        Scene s;
        dxf::Entity* m = dxf::add_mtext(s.msp(), "Haut\\PBas", v(10, 10), 2.0, 7, 0.0);
        m->set_point(11, v(0, 5));
        m->set_real(44, 2.0);
        s.add(m);
        auto* item = s.item_as<TextItem>(m);
        QVERIFY(item);
        const QTransform t = item->sceneTransform();
        const QPointF along = t.map(QPointF(100, TextItem::ascent())) - t.map(QPointF(0, TextItem::ascent()));
        QVERIFY(along.y() > 0 && std::abs(along.x()) < 1e-9);
        // Bottom left: the last baseline starts on the insertion point, the first 2 * 5/3 * 2 to its left.
        const QRectF frame = item->frame();
        QVERIFY(near(t.map(QPointF(0, frame.bottom())), QPointF(10, 10)));
        QVERIFY(near(t.map(QPointF(0, TextItem::ascent())), QPointF(10 - 2 * dxf::MTEXT_LINE_PITCH * 2.0, 10)));
    }

    // The letters of a multi-line text stand above its baseline, or below it when its extrusion
    // is (0, 0, -1): the text is then seen from behind, mirrored across its direction.
    void mtext_seen_from_behind_data()
    {
        QTest::addColumn<double>("extrusion");
        QTest::addColumn<QPointF>("direction");
        QTest::addColumn<QPointF>("along");
        QTest::addColumn<QPointF>("up");
        QTest::newRow("dessus") << 1.0 << QPointF() << QPointF(1, 0) << QPointF(0, 1);
        QTest::newRow("dessous") << -1.0 << QPointF() << QPointF(1, 0) << QPointF(0, -1);
        QTest::newRow("dessous, vers -x") << -1.0 << QPointF(-1, 0) << QPointF(-1, 0) << QPointF(0, 1);
        QTest::newRow("dessus, vers -x") << 1.0 << QPointF(-1, 0) << QPointF(-1, 0) << QPointF(0, -1);
    }
    void mtext_seen_from_behind()
    {
        QFETCH(double, extrusion);
        QFETCH(QPointF, direction);
        QFETCH(QPointF, along);
        QFETCH(QPointF, up);
        Scene s;
        dxf::Entity* m = dxf::add_mtext(s.msp(), "Texte", v(10, 10), 2.0, 1, 0.0);
        if (!direction.isNull()) m->set_point(11, v(direction.x(), direction.y()));
        m->set_point(210, dxf::Vec3{0, 0, extrusion});
        s.add(m);
        auto* item = s.item_as<TextItem>(m);
        QVERIFY(item);
        const QTransform t = item->sceneTransform();
        QVERIFY(near(t.map(item->frame().topLeft()), QPointF(10, 10)));
        const QPointF base = t.map(QPointF(0, TextItem::ascent()));
        const QPointF x = t.map(QPointF(1, TextItem::ascent())) - base;
        const QPointF y = t.map(QPointF(0, TextItem::ascent() - 1)) - base;
        QVERIFY(near(x / std::hypot(x.x(), x.y()), along));
        QVERIFY(near(y / std::hypot(y.x(), y.y()), up));
    }

    // A text with columns repeats its placement in an embedded object under other codes: its
    // insertion point as 11 there is no direction, nor a column width as 44 a spacing.
    void mtext_columns_keep_their_own_placement()
    {
        Scene s;
        dxf::Entity* m = dxf::add_mtext(s.msp(), "Ligne 1\\PLigne 2", v(30, 40), 2.0, 1, 0.0);
        for (const dxf::Tag& tag : {dxf::Tag::make_str(101, "Embedded Object"), dxf::Tag::make_real(10, 1.0),
                                    dxf::Tag::make_real(20, 0.0), dxf::Tag::make_real(11, 30.0),
                                    dxf::Tag::make_real(21, 40.0), dxf::Tag::make_real(44, 24.6)})
            m->tags().push_back(tag);
        s.add(m);
        auto* item = s.item_as<TextItem>(m);
        QVERIFY(item);
        const QTransform t = item->sceneTransform();
        QVERIFY(near(t.map(QPointF(0, TextItem::ascent())), QPointF(30, 38)));
        QVERIFY(near(t.map(QPointF(0, item->frame().bottom())), QPointF(30, 38 - dxf::MTEXT_LINE_PITCH * 2.0)));
    }

    // Paragraphs wrap to the reference width; a line break of the text stays one.
    void mtext_wraps_to_its_width()
    {
        Scene s;
        dxf::Entity* m = dxf::add_mtext(s.msp(), "Mur porteur en briques pleines\\PEnduit", v(0, 0), 2.0, 1, 0.0);
        const double natural = QFontMetricsF(TextItem::font()).horizontalAdvance("Mur porteur en briques pleines") * 2.0 /
                               TextItem::cap_height();
        m->set_real(41, natural * 0.6);
        s.add(m);
        auto* item = s.item_as<TextItem>(m);
        QVERIFY(item);
        const QStringList lines = item->text().split('\n');
        QVERIFY2(lines.size() == 3 && lines.last() == "Enduit", qPrintable(item->text()));
        QCOMPARE(lines.mid(0, 2).join(' '), QString("Mur porteur en briques pleines"));
        const double scale = 2.0 / TextItem::cap_height();
        for (qsizetype i = 0; i < item->line_count(); ++i) QVERIFY(item->line_width(i) * scale <= natural * 0.6);
    }

    // Texts built with the whole drawing, their lines measured once, are laid out as texts built
    // alone: repeated lines, lines shared between texts and different lines alike.
    void texts_of_a_loaded_drawing_measure_as_alone()
    {
        Scene s;
        std::vector<dxf::Entity*> texts = {
            dxf::add_text(s.msp(), "Surface", v(0, 0)),
            dxf::add_text(s.msp(), "Surface", v(0, 10), 5.0),
            dxf::add_mtext(s.msp(), "Surface\\PSol : parquet\\PSurface", v(0, 20), 3.0, 5),
            dxf::add_mtext(s.msp(), "Sol : parquet\\PW", v(0, 30), 3.0, 9),
            dxf::add_text(s.msp(), "WWWW", v(0, 40)),
        };
        emit s.doc.document_loaded();
        for (dxf::Entity* e : texts) {
            const std::unique_ptr<TextItem> alone(e->type() == "TEXT" ? create_text_item(*e) : create_mtext_item(*e));
            QCOMPARE(s.item_as<TextItem>(e)->sceneBoundingRect(), alone->sceneBoundingRect());
        }
    }

    // A reference's attribute values are drawn where the file puts them, whatever the reference's
    // scale, mirror and rotation; an invisible one is not drawn; one of a mirrored reference,
    // written with the extrusion (0, 0, -1), stands at x = 12 too, read the other way round.
    void attribute_values_stand_where_the_file_puts_them()
    {
        Scene s;
        QVERIFY(load_tags(s, {
            "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "TAG", "70", "2", "10", "0", "20", "0", "30",
            "0", "3", "TAG", "0", "CIRCLE", "8", "0", "10", "0", "20", "0", "30", "0", "40", "1", "0", "ENDBLK", "8",
            "0", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "INSERT", "8", "0", "66", "1", "2", "TAG",
            "10", "10", "20", "5", "30", "0", "41", "2", "42", "-2", "50", "30", "0", "ATTRIB", "8", "0", "10",
            "12", "20", "6", "30", "0", "40", "2.5", "1", "P-101", "2", "NUM", "70", "0", "0", "ATTRIB", "8", "0",
            "10", "12", "20", "3", "30", "0", "40", "2.5", "1", "SECRET", "2", "CODE", "70", "1", "0", "ATTRIB", "8",
            "0", "10", "-12", "20", "6", "30", "0", "40", "2.5", "1", "MIROIR", "2", "SIDE", "70", "0", "210", "0",
            "220", "0", "230", "-1", "0", "SEQEND",
            "8", "0", "0", "ENDSEC", "0", "EOF"}));
        dxf::Entity* ref = s.msp().entities().front();
        auto* group = s.item_as<GroupItem>(ref);
        QVERIFY(group);
        QStringList shown;
        for (const auto& child : group->content())
            if (auto* text = dynamic_cast<TextItem*>(child.get())) {
                shown << text->text();
                const QPointF start = (GroupItem::content_transform(text) * group->sceneTransform())
                                          .map(QPointF(0, TextItem::ascent()));
                QVERIFY2(near(start, QPointF(12, 6)), qPrintable(QString("%1 %2").arg(start.x()).arg(start.y())));
            }
        QCOMPARE(shown, (QStringList{"P-101", "MIROIR"}));
    }

    // A reference shows the constant attributes of its block from their definitions, placed by
    // its scale, mirror and rotation; the block's other definitions (their values are the
    // reference's attributes) and invisible ones do not show. Outside a block a definition shows
    // its tag.
    void constant_attributes_stand_with_their_reference()
    {
        Scene s;
        QVERIFY(load_tags(s, {
            "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "TAG", "70", "2", "10", "0", "20", "0", "30",
            "0", "3", "TAG", "0", "CIRCLE", "8", "0", "10", "0", "20", "0", "30", "0", "40", "1",
            "0", "ATTDEF", "8", "0", "10", "2", "20", "1", "30", "0", "40", "1", "1", "CONST", "3", "?", "2", "C1", "70", "2",
            "0", "ATTDEF", "8", "0", "10", "2", "20", "3", "30", "0", "40", "1", "1", "VAR", "3", "?", "2", "V1", "70", "0",
            "0", "ATTDEF", "8", "0", "10", "2", "20", "5", "30", "0", "40", "1", "1", "HIDDEN", "3", "?", "2", "H1", "70", "3",
            "0", "ENDBLK", "8", "0", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES",
            "0", "INSERT", "8", "0", "2", "TAG", "10", "10", "20", "5", "30", "0", "41", "2", "42", "-2", "50", "30",
            "0", "ATTDEF", "8", "0", "10", "50", "20", "50", "30", "0", "40", "2", "1", "defaut", "3", "?", "2", "REPERE", "70", "0",
            "0", "ENDSEC", "0", "EOF"}));
        const auto& entities = s.msp().entities();
        QCOMPARE(entities.size(), std::size_t(2));
        auto* group = s.item_as<GroupItem>(entities[0]);
        QVERIFY(group);
        QStringList shown;
        for (const auto& child : group->content())
            if (auto* text = dynamic_cast<TextItem*>(child.get())) {
                shown << text->text();
                const QTransform t = GroupItem::content_transform(text) * group->sceneTransform();
                // (2, 1) of the block scaled by (2, -2), turned 30 degrees, moved to (10, 5).
                const double c = std::cos(std::numbers::pi / 6), sn = std::sin(std::numbers::pi / 6);
                const QPointF expected(10 + 4 * c + 2 * sn, 5 + 4 * sn - 2 * c);
                QVERIFY2(near(t.map(QPointF(0, TextItem::ascent())), expected), qPrintable(text->text()));
                // Mirrored by the reference: its capitals stand below the baseline, turned.
                const QPointF up = t.map(QPointF(0, TextItem::ascent() - TextItem::cap_height())) - expected;
                QVERIFY(near(up, QPointF(2 * sn, -2 * c)));
            }
        QCOMPARE(shown, QStringList{"CONST"});
        auto* definition = s.item_as<TextItem>(entities[1]);
        QVERIFY(definition);
        QCOMPARE(definition->text(), QString("REPERE"));
    }
};

KORVEL_TEST_MAIN(TestTextRendering)

}  // namespace test_text_rendering

#include "test_text_rendering.moc"
