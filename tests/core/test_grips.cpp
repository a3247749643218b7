// The grips of each type: where they stand, what a drag to a point makes of the entity, and the
// one undo step it becomes, which undoes to the entity's data tag for tag.
#include "core/document.h"
#include "core/grips.h"
#include "core/history.h"
#include "core/support_drawing.h"

#include "dxf/attributes.h"
#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_grips {

using namespace korvel;
using test::data_of;

namespace {

// The entities of the tables, each alone in a fresh document.
dxf::Entity* make(Document& doc, const QString& what)
{
    // Each name of the data tables needs a branch here, since the tests dereference the result and
    // an unmatched name gives nullptr.
    if (what == "line") return doc.add_line({0, 0}, {4, 2});
    if (what == "circle") return doc.add_circle({1, 1}, 5);
    if (what == "arc") return doc.add_arc({0, 0}, 2, 0, 90);
    if (what == "polyline") {
        // The vertex list is read back and rewritten so that vertex 1 carries bulge 0.5 and start
        // width 0.25; the bulged vertex drag row expects both values to survive a move, while v0
        // keeps zeros.
        dxf::Entity* e = doc.add_lwpolyline({{0, 0}, {4, 0}, {4, 3}});
        std::vector<dxf::LwVertex> v = dxf::lwpolyline_vertices(*e);
        v[1].bulge = 0.5;
        v[1].start_width = 0.25;
        dxf::set_lwpolyline_vertices(*e, v);
        return e;
    }
    if (what == "text") return doc.add_text("Porte", {1, 2}, 2.5);
    if (what == "aligned text") {
        dxf::Entity* e = doc.add_text("Porte", {1, 2}, 2.5);
        // The align point (3,2) sits two units right of the insert (1,2); dragging the insert to
        // (4,5) is expected to carry the align point by the same (+3,+3) to (6,5).
        dxf::set_attribute(*e, "halign", std::int64_t(1));
        dxf::set_attribute(*e, "align_point", dxf::Vec3{3, 2, 0});
        return e;
    }
    if (what == "point") return doc.add_point({-1, -1});
    if (what == "insert") {
        // The block must exist before a reference to it is added; its one line plays no part in
        // the grips, which show only the insertion point.
        dxf::Layout& block = dxf::new_block(doc.dxf_doc(), "PORTE");
        dxf::add_line(block, {0, 0, 0}, {1, 0, 0});
        return doc.add_blockref("PORTE", {2, 3});
    }
    if (what == "ellipse") return doc.add_ellipse({0, 0}, {2, 0}, 0.5);
    if (what == "mirrored circle") {
        // Written by older programs: the plane seen from below, x running leftwards.
        dxf::Entity* e = doc.add_circle({5, 0}, 2);
        // Group 210 is the extrusion direction: with (0,0,-1) the stored centre (5,0) appears at
        // (-5,0) in the grip row, and the quadrant grips are laid out from there.
        e->set_point(210, {0, 0, -1}, "AcDbCircle");
        return e;
    }
    // Reached only by a name matching no branch above.
    return nullptr;
}

// "name=x,y" or "name=value" pairs separated by ";", a vertex as "v1=x,y,bulge,start width".
void check_state(const dxf::Entity& e, const QString& expected)
{
    // Each pair gives a name before '=' and comma-separated numbers after it, e.g. "center=1,1"
    // yields name center and numbers {1, 1}.
    for (const QString& pair : expected.split(';')) {
        const QString name = pair.section('=', 0, 0);
        QList<double> want;
        for (const QString& n : pair.section('=', 1).split(',')) want << n.toDouble();
        // A name starting with 'v' is a polyline vertex indexed by the digits after it, compared
        // exactly as x, y, bulge and start width.
        if (name.startsWith('v')) {
            const dxf::LwVertex v = dxf::lwpolyline_vertices(e).at(name.mid(1).toInt());
            QCOMPARE(QList<double>({v.x, v.y, v.bulge, v.start_width}), want);
            continue;
        }
        // Any other name is an entity attribute; a missing one fails with the name as message.
        const std::optional<dxf::Value> value = dxf::get_attribute(e, name.toStdString());
        QVERIFY2(value, qPrintable(name));
        // Points match x and y within 1e-9; z is compared, exactly, only when a third number is
        // given, as in "extrusion=0,0,1".
        if (const auto* p = std::get_if<dxf::Vec3>(&*value)) {
            QVERIFY2(std::abs(p->x - want.at(0)) < 1e-9 && std::abs(p->y - want.at(1)) < 1e-9 &&
                         (want.size() < 3 || p->z == want.at(2)),
                     qPrintable(QString("%1 = (%2, %3)").arg(name).arg(p->x).arg(p->y)));
        } else {
            // A value that is neither a point nor a double makes std::get throw rather than fail
            // the comparison.
            const double got = std::get<double>(*value);
            QVERIFY2(std::abs(got - want.at(0)) < 1e-9, qPrintable(QString("%1 = %2").arg(name).arg(got)));
        }
    }
}

// Prints each grip as role, '*' for a move grip, '@' and its point; rounding to six decimals turns
// trig noise such as 2·cos(90°) ≈ 1.2e-16 into 0, and the default six significant digits print
// √2·1 as 1.41421.
QString describe(const std::vector<Grip>& grips)
{
    QStringList out;
    for (const Grip& g : grips)
        out << QString("%1%2@%3,%4")
                   .arg(g.role, g.kind == GripKind::Move ? "*" : "")
                   .arg(std::round(g.point.x() * 1e6) / 1e6)
                   .arg(std::round(g.point.y() * 1e6) / 1e6);
    return out.join(' ');
}

}  // namespace

class TestGrips : public QObject {
    Q_OBJECT

private slots:
    void points_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("grips");   // role, * for a move grip, @ its point
        // A line's grips: both ends, then its midpoint (2,1) as the one move grip.
        QTest::newRow("line") << "line" << "start@0,0 end@4,2 mid*@2,1";
        // The centre moves the circle; r0 to r3 lie at radius 5 east, north, west and south of
        // (1,1).
        QTest::newRow("circle") << "circle" << "center*@1,1 r0@6,1 r1@1,6 r2@-4,1 r3@1,-4";
        // The radius grip halfway along the sweep.
        QTest::newRow("arc") << "arc" << "center*@0,0 start@2,0 end@0,2 radius@1.41421,1.41421";
        // Vertex grips sit on the vertices whatever their bulge, and none of them moves the whole
        // polyline.
        QTest::newRow("polyline") << "polyline" << "v0@0,0 v1@4,0 v2@4,3";
        QTest::newRow("text") << "text" << "insert*@1,2";
        QTest::newRow("point") << "point" << "location*@-1,-1";
        QTest::newRow("insert") << "insert" << "insert*@2,3";
        QTest::newRow("mirrored circle") << "mirrored circle" << "center*@-5,0 r0@-7,0 r1@-5,2 r2@-3,0 r3@-5,-2";
        // An ellipse gets no grips at all, so the description is empty.
        QTest::newRow("ellipse") << "ellipse" << "";
    }
    void points()
    {
        QFETCH(QString, what);
        QFETCH(QString, grips);
        Document doc;
        QCOMPARE(describe(grip_points(*make(doc, what))), grips);
    }

    // An arc over 0 degrees takes its sweep the short way round: from 300 to 60 its middle is at 0.
    void arc_across_zero()
    {
        Document doc;
        // The sweep from 300 to 60 is 120 degrees wide; its middle is 300 + 60 = 360, i.e. (1, 0)
        // on the unit circle, and the radius grip comes last in the list.
        const std::vector<Grip> g = grip_points(*doc.add_arc({0, 0}, 1, 300, 60));
        QCOMPARE(g.back().role, QString("radius"));
        QVERIFY(std::abs(g.back().point.x() - 1) < 1e-12 && std::abs(g.back().point.y()) < 1e-12);
    }

    // Each grip dragged to a point: the entity as the drag leaves it, the step the drag records
    // (running it gives that state again), and one undo back to the data the entity had, exactly.
    void drag_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QPointF>("target");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("label");
        // The label most drags record; the polyline vertex rows expect a label of their own.
        const QString grip = QString::fromUtf8("Poignée");
        QTest::newRow("line start") << "line" << "start" << QPointF(3, 4) << "start=3,4;end=4,2" << grip;
        QTest::newRow("line end") << "line" << "end" << QPointF(7, -2) << "start=0,0;end=7,-2" << grip;
        // The middle grip moves the whole line: from (2,1) to (10,10) is (+8,+9), so start (0,0)
        // becomes (8,9) and end (4,2) becomes (12,11).
        QTest::newRow("line middle") << "line" << "mid" << QPointF(10, 10) << "start=8,9;end=12,11" << grip;
        // A quadrant sets the radius to the target's distance from the centre: (1,8) is 7 from
        // (1,1), and in the next row (1,-9) is 10.
        QTest::newRow("circle quadrant") << "circle" << "r1" << QPointF(1, 8) << "center=1,1;radius=7" << grip;
        QTest::newRow("circle far quadrant") << "circle" << "r3" << QPointF(1, -9) << "center=1,1;radius=10" << grip;
        QTest::newRow("circle centre") << "circle" << "center" << QPointF(3, 4) << "center=3,4;radius=5" << grip;
        // Dragging the start to (0,-3) sets the start angle from the target's direction, 270; the
        // end angle stays 90 and only angles are checked.
        QTest::newRow("arc start below") << "arc" << "start" << QPointF(0, -3) << "start_angle=270;end_angle=90" << grip;
        QTest::newRow("arc end") << "arc" << "end" << QPointF(-1, 0) << "start_angle=0;end_angle=180" << grip;
        // The radius grip dragged to (6,8) gives radius √(36+64) = 10, while the start angle stays
        // 0.
        QTest::newRow("arc radius") << "arc" << "radius" << QPointF(6, 8) << "radius=10;start_angle=0" << grip;
        // Moving the centre keeps the radius.
        QTest::newRow("arc centre") << "arc" << "center" << QPointF(1, 1) << "center=1,1;radius=2" << grip;
        QTest::newRow("bulged vertex") << "polyline" << "v1" << QPointF(5, 5) << "v1=5,5,0.5,0.25;v0=0,0,0,0"
                                       << "Sommet de polyligne";
        QTest::newRow("last vertex") << "polyline" << "v2" << QPointF(0, 3) << "v2=0,3,0,0" << "Sommet de polyligne";
        QTest::newRow("text") << "text" << "insert" << QPointF(4, 5) << "insert=4,5" << grip;
        QTest::newRow("aligned text") << "aligned text" << "insert" << QPointF(4, 5) << "insert=4,5;align_point=6,5"
                                      << grip;
        QTest::newRow("point") << "point" << "location" << QPointF(2, 3) << "location=2,3" << grip;
        QTest::newRow("insert") << "insert" << "insert" << QPointF(6, 7) << "insert=6,7" << grip;
        // In stored coordinates the centre is (5,0); the target (-9,0) lies 4 from the displayed
        // centre (-5,0), so the radius becomes 4 and the centre stays put.
        QTest::newRow("mirrored circle quadrant") << "mirrored circle" << "r0" << QPointF(-9, 0)
                                                  << "center=5,0;radius=4" << grip;
        // A centre drag stores the displayed point (-1,1) as the centre and turns the extrusion
        // back to (0,0,1).
        QTest::newRow("mirrored circle centre") << "mirrored circle" << "center" << QPointF(-1, 1)
                                                << "center=-1,1;radius=2;extrusion=0,0,1" << grip;
    }
    void drag()
    {
        QFETCH(QString, what);
        QFETCH(QString, role);
        QFETCH(QPointF, target);
        QFETCH(QString, after);
        QFETCH(QString, label);
        Document doc;
        dxf::Entity* e = make(doc, what);
        // The tag data before the drag, to compare with after undo.
        const QStringList before = data_of(e);
        // The snapshot has to be taken before the drag: grip_command later compares the entity
        // with it.
        const GripSnapshot snapshot = grip_snapshot(*e);
        QVERIFY(drag_grip(*e, role, target));
        check_state(*e, after);
        // A failed check inside check_state returns only from that helper, so the test stops here
        // by itself.
        if (QTest::currentTestFailed()) return;
        const QStringList dragged = data_of(e);

        // grip_command restores the entity to the snapshot, as the next check shows, and returns
        // the step that leads to the dragged state.
        std::unique_ptr<Command> step = grip_command(&doc, *e, snapshot);
        QVERIFY(step);
        QCOMPARE(data_of(e), before);
        QCOMPARE(step->label, label);
        // Adding the step runs it, so the entity holds the dragged state again.
        doc.history().add_command(std::move(step));
        check_state(*e, after);
        QCOMPARE(doc.history().undo_label(), label);
        QVERIFY(doc.history().undo());
        QCOMPARE(data_of(e), before);
        // Redo must give back the exact tags the drag made, not just the checked values.
        QVERIFY(doc.history().redo());
        QCOMPARE(data_of(e), dragged);
    }

    // What a drag refuses leaves the entity as it was; a drag that ends where it began records
    // nothing.
    void refused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QPointF>("target");
        // Dragging a quadrant onto the centre would make a radius of zero.
        QTest::newRow("radius onto the centre") << "circle" << "r0" << QPointF(1, 1);
        QTest::newRow("arc radius onto the centre") << "arc" << "radius" << QPointF(0, 0);
        // The polyline has three vertices, v0 to v2, so v3 does not exist.
        QTest::newRow("vertex past the end") << "polyline" << "v3" << QPointF(9, 9);
        QTest::newRow("role of another type") << "circle" << "start" << QPointF(9, 9);
        QTest::newRow("unknown role") << "line" << "v0" << QPointF(9, 9);
    }
    void refused()
    {
        QFETCH(QString, what);
        QFETCH(QString, role);
        QFETCH(QPointF, target);
        Document doc;
        dxf::Entity* e = make(doc, what);
        const QStringList before = data_of(e);
        // A refused drag returns false and changes no tag, so the snapshot equals the entity and
        // no command is made.
        QVERIFY(!drag_grip(*e, role, target));
        QCOMPARE(data_of(e), before);
        QVERIFY(!grip_command(&doc, *e, grip_snapshot(*e)));
    }

    // A vertex's drag tells where the polyline changed: its two segments before and after, the
    // bulged one with its arc's reach; the far end is outside.
    void vertex_drag_extent()
    {
        Document doc;
        // Vertex 1 has bulge 1: the segment from (4,0) to (8,0) is a half circle; the last
        // segment, from (8,0) to (20,0), is straight.
        dxf::Entity* e = doc.add_lwpolyline({{0, 0, 0}, {4, 0, 1}, {8, 0, 0}, {20, 0, 0}}, false, VertexForm::XYB);
        std::optional<QRectF> changed;
        // The optional rectangle receives the region the drag changed.
        QVERIFY(drag_grip(*e, "v1", {4, 3}, &changed));
        QVERIFY(changed);
        // The half circle from (4, 0) to (8, 0) bulges 2 below its chord, from (4, 3) 2.5 about it.
        QVERIFY(changed->contains(QRectF(0, -2, 8, 5)));
        QVERIFY(changed->contains(QPointF(6, -2)));
        // (16,0) lies on the last segment, which the drag of v1 did not touch.
        QVERIFY(!changed->contains(QPointF(16, 0)));
        changed.reset();
        // Only the one segment before the last vertex changes: from (8,0) to (20,1), while (4,0)
        // stays outside.
        QVERIFY(drag_grip(*e, "v3", {20, 1}, &changed));
        QVERIFY(changed->contains(QRectF(8, 0, 12, 1)) && !changed->contains(QPointF(4, 0)));
        changed.reset();
        // A line drag leaves the optional empty.
        QVERIFY(drag_grip(*make(doc, "line"), "end", {9, 9}, &changed));
        QVERIFY(!changed);
    }

    void drag_back_records_nothing()
    {
        Document doc;
        dxf::Entity* line = make(doc, "line");
        dxf::Entity* polyline = make(doc, "polyline");
        // Snapshots taken before any drag, as the record of each entity.
        const GripSnapshot line_before = grip_snapshot(*line), polyline_before = grip_snapshot(*polyline);
        QVERIFY(drag_grip(*line, "end", {9, 9}));
        QVERIFY(drag_grip(*line, "end", {4, 2}));
        QVERIFY(drag_grip(*polyline, "v0", {9, 9}));
        QVERIFY(drag_grip(*polyline, "v0", {0, 0}));
        // After dragging back, the entities equal their snapshots, so no command is made and the
        // history keeps no undo label.
        QVERIFY(!grip_command(&doc, *line, line_before));
        QVERIFY(!grip_command(&doc, *polyline, polyline_before));
        QCOMPARE(doc.history().undo_label(), QString());
    }

    // A reference's attributes are entities of their own: they follow the reference's move, and
    // come back with its undo.
    void reference_with_attributes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tag.dxf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The drawing written as DXF tag lines: block TAG holding a circle, and an INSERT of it at
        // (10,5) whose ATTRIB stands at (12,6), closed by SEQEND.
        for (const char* tag :
             {"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "TAG", "70", "2", "10", "0", "20", "0", "30",
              "0", "3", "TAG", "0", "CIRCLE", "8", "0", "10", "0", "20", "0", "30", "0", "40", "1", "0", "ENDBLK", "8",
              "0", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES", "0", "INSERT", "8", "0", "66", "1", "2", "TAG",
              "10", "10", "20", "5", "30", "0", "0", "ATTRIB", "8", "0", "10", "12", "20", "6", "30", "0", "40", "2.5",
              "1", "P-101", "2", "NUM", "70", "0", "0", "SEQEND", "8", "0", "0", "ENDSEC", "0", "EOF"})
            file.write(QByteArray(tag) + "\n");
        file.close();
        Document doc;
        doc.load_dxf(path);
        // The reference is the only model space entity; its attribute is reached through
        // insert_attribs.
        dxf::Entity* ref = doc.modelspace().entities().front();
        dxf::Entity* attrib = dxf::insert_attribs(*ref).at(0);
        const GripSnapshot snapshot = grip_snapshot(*ref);
        // Moving the insert from (10,5) to (20,5) is a shift of (+10,0), which brings the
        // attribute from (12,6) to (22,6).
        QVERIFY(drag_grip(*ref, "insert", {20, 5}));
        QCOMPARE(test::point_of(attrib, 10), QPointF(22, 6));
        // The command resets both entities to the snapshot and runs again, so both positions are
        // the dragged ones after adding it.
        doc.history().add_command(grip_command(&doc, *ref, snapshot));
        QCOMPARE(test::point_of(ref, 10), QPointF(20, 5));
        QCOMPARE(test::point_of(attrib, 10), QPointF(22, 6));
        QCOMPARE(doc.history().undo_label(), QString::fromUtf8("Poignée"));
        // One undo puts the reference and its attribute back together.
        QVERIFY(doc.history().undo());
        QCOMPARE(test::point_of(ref, 10), QPointF(10, 5));
        QCOMPARE(test::point_of(attrib, 10), QPointF(12, 6));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestGrips)

}  // namespace test_grips

#include "test_grips.moc"
