// Entity kinds outside the drafting set, drawn as other programs draw them: construction lines
// and rays across the view, multilines by their elements, multileaders with their arrowheads
// and content, wipeouts as masks, images by their picture found beside the drawing.
#include "core/document.h"
#include "core/geometry.h"
#include "core/support_entities.h"
#include "view/canvas.h"
#include "view/entity_items.h"
#include "view/infinite_line_item.h"
#include "view/offscreen.h"
#include "view/raster_item.h"
#include "view/support_scene.h"

#include "dxf/entities.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

namespace test_entity_kinds {

using namespace korvel;
using test::real;

namespace {

dxf::Vec3 v(double x, double y) { return {x, y, 0}; }

// A canvas of 200 x 150 pixels with nothing but the entities painted, light palette.
struct Picture : CanvasScene {
    Picture() { set_up_offscreen(canvas, {200, 150}); }
    QImage image() { return paint_canvas(canvas); }
    QPoint pixel(QPointF drawing) const { return canvas.mapFromScene(drawing); }
    QRectF shown() const { return canvas.mapToScene(canvas.viewport()->rect()).boundingRect(); }
};

// Whether some pixel of the column, within two rows of `row`, is darker than the background.
bool inked_near(const QImage& image, int column, int row)
{
    for (int dy = -2; dy <= 2; ++dy) {
        const int y = row + dy;
        if (y >= 0 && y < image.height() && qGray(image.pixel(column, y)) < 200) return true;
    }
    return false;
}

// A picture of `size` pixels at `insert`, each pixel 5 units wide, its clipping off.
std::vector<dxf::Tag> raster_tags(QPointF insert, QSize size)
{
    return {real(10, insert.x()), real(20, insert.y()), real(30, 0), real(11, 5),  real(21, 0),
            real(31, 0),          real(12, 0),          real(22, 5), real(32, 0),  real(13, size.width()),
            real(23, size.height()), dxf::Tag::make_int(280, 0)};
}

// The contents of a group and of the groups it holds.
std::vector<const QGraphicsItem*> flattened(const GroupItem& group)
{
    std::vector<const QGraphicsItem*> out;
    for (const auto& child : group.content()) {
        out.push_back(child.get());
        if (auto* inner = dynamic_cast<const GroupItem*>(child.get())) {
            const auto more = flattened(*inner);
            out.insert(out.end(), more.begin(), more.end());
        }
    }
    return out;
}

}  // namespace

class TestEntityKinds : public QObject {
    Q_OBJECT

private slots:
    // A construction line reaches both edges of the view, a ray only the side it runs to; neither
    // counts in the extent a zoom fits, which stays the circle's.
    void infinite_lines_cross_the_view()
    {
        Picture s;
        s.add(dxf::add_circle(s.msp(), v(0, 0), 10));
        dxf::Entity* xline = s.add(dxf::add_xline(s.msp(), v(-500, 4), v(1, 0)));
        dxf::Entity* ray = s.add(dxf::add_ray(s.msp(), v(0, -4), v(1, 0)));
        QVERIFY(s.item_as<InfiniteLineItem>(xline));
        QVERIFY(s.item_as<InfiniteLineItem>(ray));
        s.canvas.zoom_extents();
        const QRectF shown = s.shown();
        QVERIFY2(shown.width() < 100 && shown.contains(QPointF(0, 0)),
                 qPrintable(QString("%1 x %2").arg(shown.width()).arg(shown.height())));
        const QImage image = s.image();
        const int w = image.width();
        const int xline_row = s.pixel({0, 4}).y(), ray_row = s.pixel({0, -4}).y();
        QVERIFY(inked_near(image, 1, xline_row));
        QVERIFY(inked_near(image, w - 2, xline_row));
        QVERIFY(inked_near(image, w - 2, ray_row));
        QVERIFY(!inked_near(image, 1, ray_row));
        // The view moved far along them: still drawn edge to edge.
        s.canvas.setSceneRect(QRectF(-2e6, -2e6, 4e6, 4e6));
        s.canvas.centerOn(QPointF(1e6, 0));
        const QImage far = s.image();
        QVERIFY(inked_near(far, 1, s.pixel({1e6, 4}).y()));
        QVERIFY(inked_near(far, w - 2, s.pixel({1e6, -4}).y()));
    }

    // Picked anywhere along their length, as lines are; a ray not behind its base.
    void infinite_lines_are_picked()
    {
        Picture s;
        dxf::Entity* xline = s.add(dxf::add_xline(s.msp(), v(0, 0), v(1, 1)));
        dxf::Entity* ray = s.add(dxf::add_ray(s.msp(), v(0, 10), v(0, 1)));
        s.canvas.fitInView(QRectF(-100, -100, 200, 200));
        QCOMPARE(s.canvas.entity_at(QPointF(-80, -80)), xline);
        QCOMPARE(s.canvas.entity_at(QPointF(0, 90)), ray);
        QCOMPARE(s.canvas.entity_at(QPointF(0, -50)), nullptr);
        s.canvas.setSceneRect(QRectF(-1e6, -1e6, 2e6, 2e6));
        s.canvas.centerOn(QPointF(-4e5, -4e5));
        QCOMPARE(s.canvas.entity_at(QPointF(-4e5, -4e5)), xline);
        // Snapping finds them through the layer's grid far from where they were drawn first.
        const auto near = s.canvas.nearby_entities(QPointF(-4e5, -4e5), 1);
        QVERIFY(std::find(near.begin(), near.end(), xline) != near.end());
    }

    // A multiline of the default style, middle-justified at scale 4: two lines 2 above and below
    // its vertices, picked on either, not between them.
    void multiline_elements()
    {
        Picture s;
        dxf::Entity* e = s.raw("MLINE", {dxf::Tag::make_str(2, "STANDARD"), real(40, 4), dxf::Tag::make_int(70, 1),
                                         dxf::Tag::make_int(71, 1), real(10, 0), real(20, 0), real(30, 0), real(11, 0),
                                         real(21, 0), real(31, 0), real(11, 40), real(21, 0), real(31, 0)});
        s.add(e);
        QVERIFY(s.item(e));
        s.canvas.fitInView(QRectF(-10, -30, 60, 60));
        QCOMPARE(s.canvas.entity_at(QPointF(20, 2)), e);
        QCOMPARE(s.canvas.entity_at(QPointF(20, -2)), e);
        QCOMPARE(s.canvas.entity_at(QPointF(20, 0)), nullptr);
        const QImage image = s.image();
        QVERIFY(inked_near(image, s.pixel({20, 2}).x(), s.pixel({20, 2}).y()));
        QVERIFY(inked_near(image, s.pixel({20, -2}).x(), s.pixel({20, -2}).y()));
    }

    // A multileader shows a filled arrowhead in its colour, its text at its place and a block
    // content placed as the multileader says; clicking its line picks it.
    void multileader_arrowhead_and_content()
    {
        Picture s;
        dxf::Entity* e = test::add_multileader(s.doc, {});
        e->set_color(1);
        s.add(e);
        auto* group = s.item_as<GroupItem>(e);
        QVERIFY(group);
        const PathItem* head = nullptr;
        const TextItem* label = nullptr;
        for (const QGraphicsItem* child : flattened(*group)) {
            if (auto* path = dynamic_cast<const PathItem*>(child); path && path->brush().style() != Qt::NoBrush) head = path;
            if (auto* text = dynamic_cast<const TextItem*>(child)) label = text;
        }
        QVERIFY(head && label);
        QCOMPARE(head->brush().color(), QColor(Qt::red));
        QVERIFY(head->path().contains(QPointF(2, 2)));
        // Read upward from its top left corner at (20, 10): its lines run up from y = 10 and
        // follow one another to the right of x = 20.
        const QRectF text = GroupItem::content_transform(label).mapRect(label->boundingRect());
        QVERIFY2(std::abs(text.left() - 20) < 0.8 && std::abs(text.top() - 10) < 0.8 && text.bottom() > 15 &&
                     text.width() < 5,
                 qPrintable(QString("%1 %2 %3 %4").arg(text.left()).arg(text.top()).arg(text.right()).arg(text.bottom())));
        s.canvas.fitInView(QRectF(-10, -10, 60, 60));
        QCOMPARE(s.canvas.entity_at(QPointF(3, 3)), e);
        // Framed: a rectangle 0.5 about the text's frame, drawn with the text.
        const auto framed = s.item_as<GroupItem>(s.add(test::add_multileader(s.doc, {true, nullptr, true})));
        QVERIFY(framed);
        QCOMPARE(framed->content().size(), group->content().size() + 1);
        const QRectF outline = framed->content().back()->boundingRect();
        QVERIFY2(std::abs(outline.left() - (text.left() - 0.5)) < 0.8 && outline.contains(text.center()),
                 qPrintable(QString("%1 %2 %3 %4").arg(outline.left()).arg(outline.top()).arg(outline.right()).arg(outline.bottom())));

        dxf::Layout& block = dxf::new_block(s.doc.dxf_doc(), "REPERE");
        dxf::add_line(block, v(0, 0), v(1, 0));
        const std::string record = dxf::handle_to_string(block.owner_handle());
        dxf::Entity* with_block = s.add(test::add_multileader(s.doc, {false, record.c_str()}));
        const QRectF bounds = s.item(with_block)->sceneBoundingRect();
        QVERIFY2(bounds.contains(QPointF(30, 41.5)), qPrintable(QString("%1 %2").arg(bounds.right()).arg(bounds.bottom())));
    }

    // A wipeout hides what was drawn before it with the background, and shows no frame unless
    // the drawing asks for frames; what is drawn after it shows.
    void wipeouts_mask()
    {
        Picture s;
        s.add(dxf::add_line(s.msp(), v(-20, 20), v(120, 20)));
        dxf::Entity* mask = s.add(s.raw("WIPEOUT", raster_tags({0, 0}, {20, 10})));
        s.add(dxf::add_line(s.msp(), v(-20, 30), v(120, 30)));
        auto* item = s.item_as<RasterItem>(mask);
        QVERIFY(item && item->wipeout() && !item->frame_shown());
        s.canvas.fitInView(QRectF(-30, -10, 160, 70));
        const QImage image = s.image();
        const QPoint under = s.pixel({50, 20}), over = s.pixel({50, 30}), beside = s.pixel({-10, 20});
        QVERIFY(!inked_near(image, under.x(), under.y()));
        QVERIFY(inked_near(image, over.x(), over.y()));
        QVERIFY(inked_near(image, beside.x(), beside.y()));
        QVERIFY(!inked_near(image, s.pixel({0, 5}).x(), s.pixel({0, 5}).y()));
        // Picked by its frame, as other programs do.
        QCOMPARE(s.canvas.entity_at(QPointF(100, 40)), mask);
    }

    // An image shows the picture its definition names when the file lies beside the drawing,
    // whatever folder the name gave; without it, its frame alone.
    void images_show_their_picture()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QImage red(4, 2, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(QDir(folder.path()).filePath("photo.png")));
        for (const bool found : {true, false}) {
            Picture s;
            if (found) s.canvas.drawing_folder = folder.path();
            dxf::Entity* def = s.doc.dxf_doc().new_entity("IMAGEDEF");
            def->tags() = {dxf::Tag::make_str(1, "C:\\Projets\\photo.png"), real(10, 4), real(20, 2)};
            s.doc.dxf_doc().objects().push_back(def);
            const std::string handle = dxf::handle_to_string(def->handle());
            std::vector<dxf::Tag> tags = raster_tags({10, 20}, {4, 2});
            tags.push_back(dxf::Tag::make_str(340, handle));
            dxf::Entity* image = s.add(s.raw("IMAGE", tags));
            auto* item = s.item_as<RasterItem>(image);
            QVERIFY(item);
            QCOMPARE(item->has_picture(), found);
            s.canvas.fitInView(QRectF(0, 10, 40, 30));
            const QImage shown = s.image();
            const QColor middle = shown.pixelColor(s.pixel({20, 25}));
            QCOMPARE(middle == QColor(Qt::red), found);
            if (!found) {
                QCOMPARE(middle, QColor(Qt::white));
                QVERIFY(inked_near(shown, s.pixel({20, 30}).x(), s.pixel({20, 30}).y()));
            }
        }
    }
};

KORVEL_TEST_MAIN(TestEntityKinds)

}  // namespace test_entity_kinds

#include "test_entity_kinds.moc"
