// Blocks made from a selection and exploded back: the content brought around the base point, one
// insertion in place, one undo step each way, exact geometry under rotation, scale and mirror,
// nested blocks, and the names a new block may take.
#include "core/block_commands.h"
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"

#include "dxf/attributes.h"
#include "dxf/dimensions.h"
#include "dxf/entities.h"
#include "dxf/operations.h"
#include "dxf/structure.h"

#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <numbers>

namespace test_block_commands {

using namespace korvel;

namespace {

constexpr double TAU = 2 * std::numbers::pi;

// A missing point reads as the origin, so a test on a point the entity lacks compares against (0,
// 0, 0).
dxf::Vec3 pt(const dxf::Entity* e, int code) { return e->get_point(code).value_or(dxf::Vec3{}); }
// fallback stands in for an absent code, such as an ellipse's ratio or end parameter.
double real(const dxf::Entity* e, int code, double fallback = 0) { return e->get_real(code).value_or(fallback); }

// Only x and y count, as the distance between the points; z is ignored.
bool near(dxf::Vec3 a, dxf::Vec3 b, double tol = 1e-9) { return std::hypot(a.x - b.x, a.y - b.y) < tol; }

// Whether angle `a` lies on the counter-clockwise sweep from `from` to `to` (radians).
bool in_sweep(double a, double from, double to)
{
    // A sweep of a full turn or more holds every angle. This also stops the modulo below from
    // folding TAU to 0 and giving an empty span.
    if (to - from >= TAU - 1e-12) return true;
    // Two fmods bring any angle, negative included, into [0, TAU): fmod(-1, TAU) is -1, and adding
    // TAU then taking the modulo again gives TAU - 1.
    auto norm = [](double x) { return std::fmod(std::fmod(x, TAU) + TAU, TAU); };
    const double span = norm(to - from), at = norm(a - from);
    // Both angles are measured from `from`. From 350° to 10° the span is 20°, and an angle of 5°
    // sits at 15°, inside. The second test accepts an angle a hair before `from`, which wraps to
    // just under TAU.
    return at <= span + 1e-9 || at >= TAU - 1e-9;
}

// A point of the drawing in the piece's own plane coordinates (an extrusion of -z flips x).
dxf::Vec3 to_plane(const dxf::Entity* e, dxf::Vec3 p)
{
    // Without code 210 the extrusion is taken as +z, so the piece's plane is the drawing's.
    const double ez = e->get_point(210).value_or(dxf::Vec3{0, 0, 1}).z;
    // Only the sign of z is looked at: a -z extrusion mirrors x, and any other extrusion leaves
    // the point as it is.
    return ez < 0 ? dxf::Vec3{-p.x, p.y, 0} : p;
}

// Whether the point lies on the curve of the piece.
bool on_piece(const dxf::Entity* e, dxf::Vec3 p)
{
    const std::string_view t = e->type();
    if (t == "LINE") {
        const dxf::Vec3 a = pt(e, 10), b = pt(e, 11);
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        // cross is the signed distance from the line through a and b, and along is the projection
        // measured from a. With a = (0, 0), b = (10, 0) and p = (5, 1), cross is 1 and along is 5.
        const double cross = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
        const double along = ((b.x - a.x) * (p.x - a.x) + (b.y - a.y) * (p.y - a.y)) / len;
        // The point must lie on the line within 1e-9 and between the ends, with the same tolerance
        // allowed past each end.
        return std::abs(cross) < 1e-9 && along > -1e-9 && along < len + 1e-9;
    }
    if (t == "CIRCLE" || t == "ARC") {
        // The centre is already in plane coordinates, so only the tested point is brought into the
        // plane.
        const dxf::Vec3 c = pt(e, 10), q = to_plane(e, p);
        const double r = real(e, 40);
        if (std::abs(std::hypot(q.x - c.x, q.y - c.y) - r) > 1e-9) return false;
        if (t == "CIRCLE") return true;
        const double a = std::atan2(q.y - c.y, q.x - c.x);
        // Arc angles 50 and 51 are in degrees and are turned into radians for in_sweep.
        return in_sweep(a, real(e, 50) * std::numbers::pi / 180, real(e, 51) * std::numbers::pi / 180);
    }
    if (t == "ELLIPSE") {
        const dxf::Vec3 c = pt(e, 10), major = pt(e, 11);
        const double ez = e->get_point(210).value_or(dxf::Vec3{0, 0, 1}).z;
        // a is the length of the major-axis vector 11, which is relative to the centre. b scales a
        // by ratio 40, which is taken as 1, a circle, when absent.
        const double a = std::hypot(major.x, major.y), b = a * real(e, 40, 1);
        const dxf::Vec3 u{major.x / a, major.y / a, 0};
        // v is u turned a quarter counter-clockwise, or clockwise under a -z extrusion, so the
        // parameter still runs counter-clockwise in the piece's own plane.
        const dxf::Vec3 v = ez < 0 ? dxf::Vec3{u.y, -u.x, 0} : dxf::Vec3{-u.y, u.x, 0};
        const double du = ((p.x - c.x) * u.x + (p.y - c.y) * u.y) / a;
        const double dv = ((p.x - c.x) * v.x + (p.y - c.y) * v.y) / b;
        // du and dv are the point's coordinates in axis units, so on the ellipse du² + dv² is 1.
        // The end of the major axis gives du = 1 and dv = 0.
        if (std::abs(du * du + dv * dv - 1) > 1e-9) return false;
        // The ellipse's sweep is given by parameters 41 and 42, in radians, defaulting to the full
        // ellipse from 0 to TAU.
        return in_sweep(std::atan2(dv, du), real(e, 41, 0), real(e, 42, TAU));
    }
    // Any other entity type counts as off the piece, so a check on an unexpected type fails rather
    // than passes.
    return false;
}

// Returned by value, so a list taken before a command stays as it was for comparing after undo or
// redo.
std::vector<dxf::Entity*> modelspace_entities(Document& doc) { return doc.modelspace().entities(); }

dxf::Entity* only_insert(Document& doc)
{
    // The last insertion found wins, so with several this gives the last in model-space order, and
    // nullptr when there are none.
    dxf::Entity* found = nullptr;
    for (dxf::Entity* e : doc.modelspace().entities())
        if (e->type() == "INSERT") found = e;
    return found;
}

}  // namespace

// Each case makes its own document through fresh_document; only the temporary folder, which holds
// the library path, is shared.
class TestBlockCommands : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // A document whose personal library lives in this test's folder.
    std::unique_ptr<Document> fresh_document()
    {
        auto doc = std::make_unique<Document>();
        // The path is set before new_document and points at a file in the temporary folder that no
        // case here writes, so no case reads the user's library.
        doc->block_library().set_path(dir_.filePath("absent.dxf"));
        doc->new_document();
        return doc;
    }

private slots:
    void initTestCase()
    {
        // Settings are redirected before any document is made.
        test::use_private_settings();
        QVERIFY(dir_.isValid());
    }

    void unique_names_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QString>("expected");
        // Outer spaces are trimmed, inner spaces become underscores and letters are upper-cased,
        // accents included.
        QTest::newRow("spaces and case") << QString::fromUtf8(" porte d'entrée ") << QString::fromUtf8("PORTE_D'ENTRÉE");
        QTest::newRow("leading underscores") << "__volet" << "VOLET";
        // With nothing usable left, the default name BLOC is given.
        QTest::newRow("empty") << "" << "BLOC";
        QTest::newRow("only underscores") << " __ " << "BLOC";
        // PORTE and PORTE_2 are taken, so the next free suffix is 3.
        QTest::newRow("taken") << "porte" << "PORTE_3";
        // Taken names match without regard to case: "fenetre" exists, so FENETRE is refused and
        // FENETRE_2 given.
        QTest::newRow("taken in another case") << "Fenetre" << "FENETRE_2";
    }

    void unique_names()
    {
        QFETCH(QString, wanted);
        QFETCH(QString, expected);
        auto doc = fresh_document();
        dxf::new_block(doc->dxf_doc(), "PORTE");
        dxf::new_block(doc->dxf_doc(), "PORTE_2");
        dxf::new_block(doc->dxf_doc(), "fenetre");
        QCOMPARE(unique_block_name(doc->dxf_doc(), wanted), expected);
    }

    void user_blocks_leave_out_the_programs_own()
    {
        auto doc = fresh_document();
        // Of these six, only ALPHA and zeta are expected as the user's, in that order; the shape,
        // symbol, anonymous * and leading-underscore names are expected left out.
        for (const char* name : {"SHAPE_CIRCLE", "*D12", "_ArchTick", "ELEC_LAMPE", "zeta", "ALPHA"})
            dxf::new_block(doc->dxf_doc(), name);
        QCOMPARE(user_blocks(doc->dxf_doc()), (QStringList{"ALPHA", "zeta"}));
        // The built-in symbols are in every drawing, though not the user's.
        QVERIFY(doc->dxf_doc().block("ELEC_PRISE_16A"));
        QVERIFY(doc->dxf_doc().block("ELEC_INTERRUPTEUR"));
    }

    void create_replaces_the_selection_by_one_insertion_and_undo_gives_it_back()
    {
        auto doc = fresh_document();
        doc->active_layer = "0";
        // keep is not selected, so afterwards the model space holds it and the new insertion.
        dxf::Entity* keep = doc->add_circle({500, 500}, 1);
        dxf::Entity* a = doc->add_line({10, 5}, {20, 5});
        dxf::Entity* b = doc->add_line({10, 5}, {10, 15});
        // The command takes effect as it is added to the history, so its effects are checked
        // straight after.
        doc->history().add_command(std::make_unique<CreateBlockCommand>(doc.get(), "MUR", QPointF(10, 5),
                                                                        std::vector<dxf::Entity*>{a, b}));
        QCOMPARE(doc->history().undo_label(), QString::fromUtf8("Création de bloc"));
        const dxf::Layout* block = doc->dxf_doc().block("MUR");
        QVERIFY(block);
        QCOMPARE(block->entities().size(), std::size_t(2));
        // The content is moved by minus the base point (10, 5): the line from (10, 5) to (20, 5)
        // becomes (0, 0) to (10, 0).
        QVERIFY(near(pt(block->entities()[0], 10), {0, 0, 0}));
        QVERIFY(near(pt(block->entities()[0], 11), {10, 0, 0}));
        QVERIFY(near(pt(block->entities()[1], 11), {0, 10, 0}));
        // The originals are untouched, only out of the model space.
        QVERIFY(near(pt(a, 10), {10, 5, 0}));
        QCOMPARE(modelspace_entities(*doc).size(), std::size_t(2));
        dxf::Entity* insert = only_insert(*doc);
        QVERIFY(insert);
        QVERIFY(near(pt(insert, 10), {10, 5, 0}));
        QCOMPARE(insert->get_str(2).value_or(""), std::string_view("MUR"));

        QVERIFY(doc->history().undo());
        // Undo puts the originals back after keep in their old order, but leaves the block
        // definition in place.
        QCOMPARE(modelspace_entities(*doc), (std::vector<dxf::Entity*>{keep, a, b}));
        QVERIFY(doc->dxf_doc().block("MUR"));
        QVERIFY(doc->history().redo());
        // Redo reuses the same insertion entity, and the block's content is not added a second
        // time.
        QCOMPARE(only_insert(*doc), insert);
        QCOMPARE(doc->dxf_doc().block("MUR")->entities().size(), std::size_t(2));
    }

    void a_taken_name_is_refused_with_nothing_changed()
    {
        auto doc = fresh_document();
        dxf::Entity* a = doc->add_line({0, 0}, {1, 0});
        dxf::new_block(doc->dxf_doc(), "PORTE");
        // The name differs from PORTE only in case, so the command throws while being added.
        QVERIFY_THROWS_EXCEPTION(dxf::Error, doc->history().add_command(std::make_unique<CreateBlockCommand>(
                                                 doc.get(), "porte", QPointF(), std::vector<dxf::Entity*>{a})));
        QCOMPARE(modelspace_entities(*doc), std::vector<dxf::Entity*>{a});
        QVERIFY(!doc->history().can_undo());
        // PORTE was made empty and stays so: nothing from the selection was moved into it.
        QVERIFY(doc->dxf_doc().block("PORTE")->entities().empty());
    }

    void explode_builtin_symbol()
    {
        auto doc = fresh_document();
        dxf::Entity* insert = doc->add_blockref("ELEC_PRISE_16A", {100, 0});
        doc->history().add_command(std::make_unique<ExplodeBlockCommand>(doc.get(), insert));
        const auto pieces = modelspace_entities(*doc);
        // The symbol's content comes out as one circle and one line, placed at (100, 0) with no
        // turn or scale.
        QCOMPARE(pieces.size(), std::size_t(2));
        QCOMPARE(pieces[0]->type(), std::string_view("CIRCLE"));
        QVERIFY(near(pt(pieces[0], 10), {100, 0, 0}));
        QCOMPARE(real(pieces[0], 40), 50.0);
        QVERIFY(near(pt(pieces[1], 10), {100, -50, 0}));
        QVERIFY(near(pt(pieces[1], 11), {100, -100, 0}));
        QVERIFY(doc->history().undo());
        // Undo gives back the same insertion pointer.
        QCOMPARE(modelspace_entities(*doc), std::vector<dxf::Entity*>{insert});
        QVERIFY(doc->history().redo());
        // Redo gives back the same piece pointers, not fresh copies.
        QCOMPARE(modelspace_entities(*doc), pieces);
    }

    void explode_places_every_point_exactly_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<double>("xs");
        QTest::addColumn<double>("ys");
        QTest::newRow("turned and scaled") << 30.0 << 2.0 << 2.0;
        QTest::newRow("mirrored in x") << 30.0 << -2.0 << 2.0;
        QTest::newRow("mirrored in y, a quarter turn") << 90.0 << 1.5 << -1.5;
        QTest::newRow("stretched") << 45.0 << 3.0 << 1.0;
        QTest::newRow("stretched and mirrored") << 200.0 << -0.5 << 2.0;
    }

    void explode_places_every_point_exactly()
    {
        QFETCH(double, rotation);
        QFETCH(double, xs);
        QFETCH(double, ys);
        auto doc = fresh_document();
        // Base point (5, 5), which place() subtracts before scaling.
        dxf::Layout& block = dxf::new_block(doc->dxf_doc(), "PIECE", {5, 5, 0});
        dxf::add_line(block, {5, 5, 0}, {25, 10, 0});
        dxf::add_circle(block, {15, 5, 0}, 4);
        dxf::add_arc(block, {0, 20, 0}, 6, 20, 160);
        dxf::Entity* insert = dxf::add_blockref(doc->modelspace(), "PIECE", {100, 50, 0}, xs, ys, rotation);
        doc->history().add_command(std::make_unique<ExplodeBlockCommand>(doc.get(), insert));
        const auto pieces = modelspace_entities(*doc);
        QCOMPARE(pieces.size(), std::size_t(3));

        // Where the insertion sends a point of the block, worked out by hand.
        const double r = rotation * std::numbers::pi / 180;
        // place scales about the base point, turns by r and moves to the insertion point (100,
        // 50). With no turn and scale 2, (25, 10) goes to (140, 60).
        auto place = [&](double x, double y) {
            const double sx = (x - 5) * xs, sy = (y - 5) * ys;
            return dxf::Vec3{100 + sx * std::cos(r) - sy * std::sin(r), 50 + sx * std::sin(r) + sy * std::cos(r), 0};
        };
        QVERIFY(on_piece(pieces[0], place(5, 5)));
        QVERIFY(on_piece(pieces[0], place(25, 10)));
        // (15, 7.5) is the midpoint of the line, checking that the piece stays straight between
        // its ends.
        QVERIFY(on_piece(pieces[0], place(15, 7.5)));
        // Twelve points round the circle. Under a stretch they can lie on the piece only if it is
        // an ellipse, which on_piece checks through codes 11 and 40.
        for (int i = 0; i < 12; ++i) {
            const double a = i * TAU / 12;
            QVERIFY2(on_piece(pieces[1], place(15 + 4 * std::cos(a), 5 + 4 * std::sin(a))), qPrintable(QString::number(i)));
        }
        // Points within the arc's 20° to 160° sweep, both ends included.
        for (double deg : {20.0, 60.0, 90.0, 130.0, 160.0}) {
            const double a = deg * std::numbers::pi / 180;
            QVERIFY2(on_piece(pieces[2], place(6 * std::cos(a), 20 + 6 * std::sin(a))), qPrintable(QString::number(deg)));
        }
        // The part of the arc's circle outside its sweep stays out of the piece.
        QVERIFY(!on_piece(pieces[2], place(0, 14)));
    }

    void an_exploded_dimension_is_drawn_where_it_was_placed()
    {
        auto doc = fresh_document();
        dxf::Layout& block = dxf::new_block(doc->dxf_doc(), "COTE");
        // Long enough for its text and arrowheads between the extension lines.
        dxf::Entity* inside = dxf::add_aligned_dimension(block, {0, 5, 0}, {0, 0, 0}, {20, 0, 0});
        dxf::Entity* insert = dxf::add_blockref(doc->modelspace(), "COTE", {100, 0, 0}, 1, 1, 90);
        // explode_command builds the command from a selection, here just the insertion.
        doc->history().add_command(explode_command(*doc, {insert}));
        const auto pieces = modelspace_entities(*doc);
        QCOMPARE(pieces.size(), std::size_t(1));
        // Code 2 of a dimension names its block of graphics, and the exploded dimension must get
        // its own rather than share the inside one's.
        QVERIFY(pieces[0]->get_str(2) != inside->get_str(2));
        // Turned a quarter about (100, 0): measured from (100, 0) to (100, 20), its line at x = 95.
        const auto box = dxf::bounding_box(*pieces[0]);
        QVERIFY(box);
        // The box must lie between x = 90 and 101 and span about 0 to 20 in y, as the line at x =
        // 95 and the measured points at x = 100 would.
        QVERIFY2(box->min.x > 90 && box->max.x < 101 && box->min.y > -1 && box->max.y > 19 && box->max.y < 21,
                 qPrintable(QString("%1 %2 %3 %4").arg(box->min.x).arg(box->min.y).arg(box->max.x).arg(box->max.y)));
    }

    void nested_blocks_explode_one_level_at_a_time()
    {
        auto doc = fresh_document();
        dxf::Layout& inner = dxf::new_block(doc->dxf_doc(), "VIS");
        dxf::add_line(inner, {0, 0, 0}, {1, 0, 0});
        dxf::Entity* screw = doc->add_blockref("VIS", {10, 0});
        dxf::Entity* plate = doc->add_circle({10, 0}, 3);
        doc->history().add_command(std::make_unique<CreateBlockCommand>(doc.get(), "PLAQUE", QPointF(10, 0),
                                                                        std::vector<dxf::Entity*>{screw, plate}));
        dxf::Entity* outer = only_insert(*doc);
        // These attributes are changed directly on the insertion, outside the history.
        dxf::set_attribute(*outer, "rotation", 90.0);
        dxf::set_attribute(*outer, "xscale", 2.0);
        dxf::set_attribute(*outer, "yscale", 2.0);

        std::size_t count = 0;
        // count reports how many insertions were exploded. Only one level goes, so the inner VIS
        // insertion stays an insertion.
        doc->history().add_command(explode_command(*doc, {outer}, &count));
        QCOMPARE(count, std::size_t(1));
        dxf::Entity* inner_ref = only_insert(*doc);
        QVERIFY(inner_ref);
        QCOMPARE(inner_ref->get_str(2).value_or(""), std::string_view("VIS"));
        // The inner insertion sat at (10, 0), which is also the outer base point, so it stays
        // there whatever the outer turn and scale.
        QVERIFY(near(pt(inner_ref, 10), {10, 0, 0}));
        doc->history().add_command(explode_command(*doc, {inner_ref}));
        dxf::Entity* line = nullptr;
        for (dxf::Entity* e : modelspace_entities(*doc))
            if (e->type() == "LINE") line = e;
        QVERIFY(line);
        QVERIFY(near(pt(line, 10), {10, 0, 0}));
        // The VIS line, 1 long along x, scaled 2 and turned a quarter, runs from (10, 0) to (10,
        // 2).
        QVERIFY(near(pt(line, 11), {10, 2, 0}));
        QVERIFY(doc->history().undo());
        // Two undos, one for each explode, give back the outer insertion alone; the block creation
        // stays done.
        QVERIFY(doc->history().undo());
        QCOMPARE(modelspace_entities(*doc), std::vector<dxf::Entity*>{outer});
    }

    void several_insertions_explode_in_one_step()
    {
        auto doc = fresh_document();
        dxf::Entity* line = doc->add_line({0, 0}, {1, 1});
        dxf::Entity* a = doc->add_blockref("ELEC_PRISE_16A", {0, 0});
        dxf::Entity* b = doc->add_blockref("ELEC_INTERRUPTEUR", {0, 0});
        // With no insertion in the selection, explode_command gives no command.
        QVERIFY(!explode_command(*doc, {line}));
        std::size_t count = 0;
        doc->history().add_command(explode_command(*doc, {line, a, b}, &count));
        // Only the two insertions count; the line is left as it is.
        QCOMPARE(count, std::size_t(2));
        QCOMPARE(doc->history().undo_label(), QString::fromUtf8("Décomposition"));
        // The line plus four pieces from the two symbols.
        QCOMPARE(modelspace_entities(*doc).size(), std::size_t(5));
        QVERIFY(doc->history().undo());
        auto back = modelspace_entities(*doc);
        // Both lists are sorted by pointer, so the check is on which entities come back, not on
        // their order.
        std::ranges::sort(back);
        auto before = std::vector<dxf::Entity*>{line, a, b};
        std::ranges::sort(before);
        QCOMPARE(back, before);
        // The whole explode was one step: a single undo leaves nothing more to undo.
        QVERIFY(!doc->history().can_undo());
    }

    void an_insertion_of_a_missing_block_stays_whole()
    {
        auto doc = fresh_document();
        dxf::Entity* ghost = doc->add_blockref("NULLE_PART", {0, 0});
        // The command is added even though nothing is exploded, so it still makes an undo step.
        doc->history().add_command(explode_command(*doc, {ghost}));
        QCOMPARE(modelspace_entities(*doc), std::vector<dxf::Entity*>{ghost});
        // Once the block exists, a redo explodes what the first attempt could not.
        dxf::add_line(dxf::new_block(doc->dxf_doc(), "NULLE_PART"), {0, 0, 0}, {1, 0, 0});
        QVERIFY(doc->history().undo());
        // Redo looks the block up again, so a block defined since the first try is now found.
        QVERIFY(doc->history().redo());
        QCOMPARE(modelspace_entities(*doc).size(), std::size_t(1));
        QCOMPARE(modelspace_entities(*doc).front()->type(), std::string_view("LINE"));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestBlockCommands)

}  // namespace test_block_commands

#include "test_block_commands.moc"
