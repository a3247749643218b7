/*
 * Builds IMAGE and WIPEOUT entities straight from group-code tags and checks what the raster
 * helpers read back from them. add_raster turns a Raster into tags on an entity in model space.
 * boundaries compares raster_place's polygon with the expected corners and counts the pieces
 * geometry_of gives. frames checks that the two variables objects switch frame visibility, and
 * image_file_names checks that the file name is found through a 340 handle to an IMAGEDEF.
 */
#include "core/document.h"
#include "core/geometry.h"
#include "core/raster.h"
#include "core/support_entities.h"
#include "core/support_env.h"

#include "dxf/drawing.h"
#include "dxf/entity.h"

#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_raster {

using namespace korvel;
using test::integer;
using test::point;
using test::real;
using test::same_points;
using test::shown;

namespace {

using Points = std::vector<QPointF>;

// insert is the bottom-left corner, u and v are the drawing vectors of one pixel across and up,
// and size counts pixels: 4 by 2 pixels of (1, 0) and (0, 1) from (10, 20) reach (14, 22).
struct Raster {
    QPointF insert, u, v;
    QSizeF size;
    // Clipping on when not empty, in pixel centres.
    Points clip;
};

dxf::Entity* add_raster(Document& d, const char* type, const Raster& r)
{
    std::vector<dxf::Tag> tags;
    point(tags, 10, r.insert);
    point(tags, 11, r.u);
    point(tags, 12, r.v);
    tags.push_back(real(13, r.size.width()));
    tags.push_back(real(23, r.size.height()));
    // Group 280 is 1 only when clip vertices exist; 71 is 1 for exactly two vertices and 2 for any
    // other count, none included.
    tags.push_back(integer(280, r.clip.empty() ? 0 : 1));
    tags.push_back(integer(71, r.clip.size() == 2 ? 1 : 2));
    tags.push_back(integer(91, std::int64_t(r.clip.size())));
    for (const QPointF& p : r.clip) {
        tags.push_back(real(14, p.x()));
        tags.push_back(real(24, p.y()));
    }
    dxf::Entity* e = d.dxf_doc().new_entity(type);
    e->tags() = std::move(tags);
    d.modelspace().attach(e);
    return e;
}

// The object goes to the drawing's objects list, not model space, which is where frames expects
// raster_frame_shown to find the variables objects.
void add_object(Document& d, const char* type, std::vector<dxf::Tag> tags)
{
    dxf::Entity* object = d.dxf_doc().new_entity(type);
    object->tags() = std::move(tags);
    d.dxf_doc().objects().push_back(object);
}

}  // namespace

}  // namespace test_raster
// The metatype declaration must sit at global scope, so the namespace is closed around it; QTest
// columns can then hold a Raster.
Q_DECLARE_METATYPE(test_raster::Raster)
namespace test_raster {

class TestRaster : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    // The boundary in the drawing: the picture's corners (its insertion point is the bottom left
    // one, its rows go down from the top), or the clipping boundary, whose vertices are pixel
    // centres.
    void boundaries_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Raster>("raster");
        QTest::addColumn<Points>("expected");
        QTest::newRow("whole picture") << "IMAGE" << Raster{{10, 20}, {1, 0}, {0, 1}, {4, 2}, {}}
                                       << Points{{10, 22}, {14, 22}, {14, 20}, {10, 20}};
        // Pixel centres map to x = 10 + (px + 0.5) and y = 22 - (py + 0.5): px -0.5 to 1.5 gives x
        // 10 to 12, and py -0.5 to 0.5 gives y 22 to 21.
        QTest::newRow("clipped by a rectangle")
            << "IMAGE" << Raster{{10, 20}, {1, 0}, {0, 1}, {4, 2}, {{-0.5, -0.5}, {1.5, 0.5}}}
            << Points{{10, 22}, {12, 22}, {12, 21}, {10, 21}};
        // Width 2 along u (0, 1) runs up to (0, 2); height 1 along v (-1, 0) runs left to (-1, 0).
        QTest::newRow("turned a quarter") << "IMAGE" << Raster{{0, 0}, {0, 1}, {-1, 0}, {2, 1}, {}}
                                          << Points{{-1, 0}, {-1, 2}, {0, 2}, {0, 0}};
        // A wipeout is a picture of one pixel; its polygon repeats its first vertex.
        QTest::newRow("wipeout polygon")
            << "WIPEOUT"
            << Raster{{0, 0}, {100, 0}, {0, 100}, {1, 1}, {{-0.5, 0.5}, {0.5, 0.5}, {0.5, 0}, {-0.5, 0}, {-0.5, 0.5}}}
            << Points{{0, 0}, {100, 0}, {100, 50}, {0, 50}};
        QTest::newRow("no extent") << "WIPEOUT" << Raster{{0, 0}, {0, 0}, {0, 1}, {1, 1}, {}} << Points{};
    }

    void boundaries()
    {
        QFETCH(QString, type);
        QFETCH(Raster, raster);
        QFETCH(Points, expected);
        Document d;
        dxf::Entity* e = add_raster(d, qPrintable(type), raster);
        const auto place = raster_place(*e);
        QCOMPARE(place.has_value(), !expected.empty());
        if (!place) return;
        QVERIFY2(same_points(place->boundary, expected), qPrintable(shown(place->boundary)));
        // Snapped and picked by the same frame, closed.
        QCOMPARE(geometry_of(*e)->pieces.size(), expected.size());
    }

    // Wipeouts show no frame unless the drawing says so; images show theirs unless it says otherwise.
    void frames()
    {
        Document d;
        dxf::Entity* wipeout = add_raster(d, "WIPEOUT", {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {}});
        dxf::Entity* image = add_raster(d, "IMAGE", {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {}});
        QVERIFY(!raster_frame_shown(*wipeout));
        QVERIFY(raster_frame_shown(*image));
        // Once these objects exist, WIPEOUTVARIABLES 70 = 1 turns the wipeout frame on and
        // RASTERVARIABLES 70 = 0 turns the image frame off, reversing both defaults.
        add_object(d, "WIPEOUTVARIABLES", {integer(70, 1)});
        add_object(d, "RASTERVARIABLES", {integer(70, 0), integer(71, 1)});
        QVERIFY(raster_frame_shown(*wipeout));
        QVERIFY(!raster_frame_shown(*image));
        QVERIFY(!raster_place(*d.add_line({0, 0}, {1, 1})));
    }

    void image_file_names()
    {
        Document d;
        dxf::Entity* def = d.dxf_doc().new_entity("IMAGEDEF");
        def->tags() = {dxf::Tag::make_str(1, "plans\\photo.png"), real(10, 4), real(20, 2)};
        d.dxf_doc().objects().push_back(def);
        dxf::Entity* image = add_raster(d, "IMAGE", {{0, 0}, {1, 0}, {0, 1}, {4, 2}, {}});
        // Without a 340 reference the IMAGEDEF is not found, even though it is the drawing's only
        // one.
        QVERIFY(!image_file_name(*image));
        const std::string handle = dxf::handle_to_string(def->handle());
        image->tags().push_back(dxf::Tag::make_str(340, handle));
        QCOMPARE(image_file_name(*image).value_or(""), std::string("plans\\photo.png"));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestRaster)

}  // namespace test_raster

#include "test_raster.moc"
