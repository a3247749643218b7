// The predefined shapes' blocks: each of the twelve outlines as drawn in its unit square, on layer
// "0", the block made once and left alone when the drawing has one of that name.
#include "core/shapes.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QStringList>
#include <QTest>

#include "test_main.h"

namespace test_shapes {

using namespace korvel;

namespace {

// Prints four decimals and turns "-0.0000" into "0.0000", so a coordinate such as -1e-17 left by
// sine and cosine compares equal to a true zero.
QString num(double v)
{
    const QString s = QString::number(v, 'f', 4);
    return s == "-0.0000" ? "0.0000" : s;
}

QString xy(double x, double y) { return "(" + num(x) + " " + num(y) + ")"; }

// An entity as a line of text: its type, then its geometry rounded to 1e-4.
QString describe(const dxf::Entity& e)
{
    // Polyline vertices are listed in order, with "b" and the bulge only where it is non-zero.
    // Circles give their centre and radius, and lines both ends. Any other type gives only its
    // name, so an unexpected entity still shows up in the comparison.
    const QString type = QString::fromUtf8(e.type());
    if (e.type() == "LWPOLYLINE") {
        QString out = type + (dxf::is_closed(e) ? " closed" : " open");
        for (const dxf::LwVertex& v : dxf::lwpolyline_vertices(e))
            out += " " + xy(v.x, v.y) + (v.bulge != 0 ? "b" + num(v.bulge) : QString());
        return out;
    }
    if (e.type() == "CIRCLE") {
        const dxf::Vec3 c = *e.get_point(10);
        return type + " " + xy(c.x, c.y) + " r" + num(*e.get_real(40));
    }
    if (e.type() == "LINE") {
        const dxf::Vec3 a = *e.get_point(10), b = *e.get_point(11);
        return type + " " + xy(a.x, a.y) + " " + xy(b.x, b.y);
    }
    return type;
}

// The unit square centred on the origin, expected both for the rectangle and for any unknown type.
const QString SQUARE = "LWPOLYLINE closed (-0.5000 -0.5000) (0.5000 -0.5000) (0.5000 0.5000) (-0.5000 0.5000)";

}  // namespace

class TestShapes : public QObject {
    Q_OBJECT

private slots:
    void each_shape_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QStringList>("content");
        // The block name is "SHAPE_" followed by the type in capitals.
        QTest::newRow("rectangle") << "rectangle" << "SHAPE_RECTANGLE" << QStringList{SQUARE};
        // Each bulge 0.4142 is tan(90° / 4), a quarter circle of radius 0.2 turning a corner, as
        // from (0.3, -0.5) to (0.5, -0.3).
        QTest::newRow("rounded_rectangle")
            << "rounded_rectangle" << "SHAPE_ROUNDED_RECTANGLE"
            << QStringList{"LWPOLYLINE closed (-0.3000 -0.5000) (0.3000 -0.5000)b0.4142 (0.5000 -0.3000) "
                           "(0.5000 0.3000)b0.4142 (0.3000 0.5000) (-0.3000 0.5000)b0.4142 (-0.5000 0.3000) "
                           "(-0.5000 -0.3000)b0.4142"};
        QTest::newRow("circle") << "circle" << "SHAPE_CIRCLE" << QStringList{"CIRCLE (0.0000 0.0000) r0.5000"};
        QTest::newRow("isosceles_triangle")
            << "isosceles_triangle" << "SHAPE_ISOSCELES_TRIANGLE"
            << QStringList{"LWPOLYLINE closed (-0.5000 -0.5000) (0.5000 -0.5000) (0.0000 0.5000)"};
        QTest::newRow("right_triangle")
            << "right_triangle" << "SHAPE_RIGHT_TRIANGLE"
            << QStringList{"LWPOLYLINE closed (-0.5000 -0.5000) (0.5000 -0.5000) (-0.5000 0.5000)"};
        QTest::newRow("parallelogram")
            << "parallelogram" << "SHAPE_PARALLELOGRAM"
            << QStringList{"LWPOLYLINE closed (-0.5000 -0.5000) (0.3000 -0.5000) (0.5000 0.5000) (-0.3000 0.5000)"};
        QTest::newRow("trapezoid")
            << "trapezoid" << "SHAPE_TRAPEZOID"
            << QStringList{"LWPOLYLINE closed (-0.5000 -0.5000) (0.5000 -0.5000) (0.3000 0.5000) (-0.3000 0.5000)"};
        QTest::newRow("rhombus")
            << "rhombus" << "SHAPE_RHOMBUS"
            << QStringList{"LWPOLYLINE closed (0.0000 -0.5000) (0.5000 0.0000) (0.0000 0.5000) (-0.5000 0.0000)"};
        // Five vertices on the circle of radius 0.5, starting at the top and 72° apart
        // counterclockwise: the second is (0.5 cos 162°, 0.5 sin 162°) = (-0.4755, 0.1545).
        QTest::newRow("pentagon") << "pentagon" << "SHAPE_PENTAGON"
                                  << QStringList{"LWPOLYLINE closed (0.0000 0.5000) (-0.4755 0.1545) "
                                                 "(-0.2939 -0.4045) (0.2939 -0.4045) (0.4755 0.1545)"};
        // Six vertices from (0.5, 0) in 60° steps; 0.5 sin 60° = 0.4330.
        QTest::newRow("hexagon") << "hexagon" << "SHAPE_HEXAGON"
                                 << QStringList{"LWPOLYLINE closed (0.5000 0.0000) (0.2500 0.4330) (-0.2500 0.4330) "
                                                "(-0.5000 0.0000) (-0.2500 -0.4330) (0.2500 -0.4330)"};
        // A shaft and two head lines from the tip (0.5, 0); the double arrow adds the mirrored
        // head at (-0.5, 0).
        QTest::newRow("arrow") << "arrow" << "SHAPE_ARROW"
                               << QStringList{"LINE (-0.5000 0.0000) (0.5000 0.0000)",
                                              "LINE (0.5000 0.0000) (0.2000 0.3000)",
                                              "LINE (0.5000 0.0000) (0.2000 -0.3000)"};
        QTest::newRow("double_arrow") << "double_arrow" << "SHAPE_DOUBLE_ARROW"
                                      << QStringList{"LINE (-0.5000 0.0000) (0.5000 0.0000)",
                                                     "LINE (0.5000 0.0000) (0.2000 0.3000)",
                                                     "LINE (0.5000 0.0000) (0.2000 -0.3000)",
                                                     "LINE (-0.5000 0.0000) (-0.2000 0.3000)",
                                                     "LINE (-0.5000 0.0000) (-0.2000 -0.3000)"};
        // An unknown type still gets a block named after it, holding the square.
        QTest::newRow("unknown type: the square under its own name") << "blob" << "SHAPE_BLOB" << QStringList{SQUARE};
    }

    void each_shape()
    {
        QFETCH(QString, type);
        QFETCH(QString, block);
        QFETCH(QStringList, content);
        const auto owned = dxf::new_drawing();
        dxf::Drawing& drawing = *owned;
        QCOMPARE(shape_block_name(type), block);
        // The block must be absent first, so the row sees it made rather than found.
        QVERIFY(!drawing.block(block.toStdString()));
        const dxf::Layout& made = ensure_shape_block(drawing, type);
        // The returned layout is the one the drawing now finds under that name.
        QCOMPARE(&made, drawing.block(block.toStdString()));
        QCOMPARE(QString::fromUtf8(made.name()), block);
        // Outlines are drawn about the block's base point (0, 0).
        const dxf::Vec3 base = made.base_point();
        QCOMPARE(base.x, 0.0);
        QCOMPARE(base.y, 0.0);
        QStringList seen;
        for (const dxf::Entity* e : made.entities()) {
            seen << describe(*e);
            // Every entity of the block sits on layer "0".
            QCOMPARE(e->layer(), std::string_view("0"));
        }
        // The lists are compared in order, so the order of entities within the block matters.
        QCOMPARE(seen, content);
        // Asked again: the same block, nothing added.
        const std::size_t blocks = drawing.blocks().size();
        // A second call returns the same layout and adds neither a block nor entities.
        QCOMPARE(&ensure_shape_block(drawing, type), &made);
        QCOMPARE(drawing.blocks().size(), blocks);
        QCOMPARE(made.entities().size(), std::size_t(content.size()));
    }

    // Every type of the panel's table has its own outline: none falls back to the square by a
    // misspelt name.
    void every_listed_type_has_its_own_outline()
    {
        const auto owned = dxf::new_drawing();
        dxf::Drawing& drawing = *owned;
        QStringList outlines;
        // Each type's entities are joined into one string; a repeat means two types share an
        // outline, as would happen if a misspelt name fell back to the square.
        for (const ShapeType& type : SHAPE_TYPES) {
            QString outline;
            for (const dxf::Entity* e : ensure_shape_block(drawing, QString::fromUtf8(type.name)).entities())
                outline += describe(*e) + ";";
            QVERIFY2(!outlines.contains(outline), type.name.data());
            outlines << outline;
        }
        // Twelve distinct outlines, one for each entry of SHAPE_TYPES.
        QCOMPARE(outlines.size(), 12);
    }

    // A drawing that brings its own SHAPE_HEXAGON keeps it as its author drew it.
    void the_drawings_own_block_wins()
    {
        const auto owned = dxf::new_drawing();
        dxf::Drawing& drawing = *owned;
        dxf::Layout& own = dxf::new_block(drawing, "SHAPE_HEXAGON");
        dxf::add_circle(own, {0, 0, 0}, 3);
        // The existing block is returned as it stands: its single circle is not replaced by a
        // hexagon.
        QCOMPARE(&ensure_shape_block(drawing, "hexagon"), &own);
        QCOMPARE(own.entities().size(), std::size_t(1));
        QCOMPARE(own.entities().front()->type(), std::string_view("CIRCLE"));
    }
};

KORVEL_TEST_MAIN(TestShapes)

}  // namespace test_shapes

#include "test_shapes.moc"
