/*
 * Tests reading and writing entity attributes by name. get_attribute returns an optional Value
 * holding a real, an integer, a string or a point, and set_attribute writes one, converting
 * compatible kinds and throwing Error otherwise. Entities come from the drawing fixture and the
 * add_ helpers, or are built tag by tag where a subclass layout or an R12 form is needed. The
 * cases cover defaults, where written tags land, rejections, entities without subclass markers,
 * long MTEXT text, hatch pattern lines following scale and angle, and the attribute lists per
 * type.
 */
#include "dxf/fixtures.h"
#include "dxf/attributes.h"
#include "dxf/entities.h"

#include <QTest>

#include "test_main.h"

#include <memory>

namespace test_attributes {

using namespace dxf;
using fixtures::make_drawing;

namespace {

// The text names the variant's kind, so int 5 and real 5 compare unequal.
QString show(const Value& v)
{
    if (auto* r = std::get_if<double>(&v)) return QString("real %1").arg(*r);
    if (auto* i = std::get_if<std::int64_t>(&v)) return QString("int %1").arg(*i);
    if (auto* s = std::get_if<std::string>(&v)) return "str " + QString::fromStdString(*s);
    const Vec3 p = std::get<Vec3>(v);
    return QString("pt %1 %2 %3").arg(p.x).arg(p.y).arg(p.z);
}

}  // namespace

class TestAttributes : public QObject {
    Q_OBJECT
private slots:
    // Reads back both the values passed to the add_ helpers and the defaults they write for what
    // was not given.
    void values_and_defaults()
    {
        auto d = make_drawing();
        Layout& msp = d->modelspace();
        Entity* line = add_line(msp, {1, 2, 0}, {3, 4, 0});
        Entity* arc = add_arc(msp, {0, 0, 0}, 5, 30, 60);
        Entity* text = add_text(msp, "Porte", {1, 1, 0}, 2, 90);
        Entity* mtext = add_mtext(msp, "a\\Pb", {0, 0, 0}, 3.5, 5);
        Entity* ins = add_blockref(msp, "Fenetre", {7, 8, 0}, 2, 3, 45);
        Entity* ell = add_ellipse(msp, {0, 0, 0}, {4, 0, 0}, 0.5, 0.25, 3.0);
        Entity* lw = add_lwpolyline(msp, {{0, 0}, {1, 0}}, true);
        Entity* solid = add_solid(msp, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
        Entity* spline = add_spline(msp, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
        HatchData hd;
        hd.pattern_name = "ANSI31";
        hd.pattern_scale = 2;
        Entity* hatch = add_hatch(msp, hd);

        struct Case { Entity* e; const char* name; Value expected; };
        // Defaults read here: layer 0, colour 256, linetype BYLAYER, lineweight and true colour
        // -1, thickness 0, extrusion (0, 0, 1), text style Standard with width 1, insert z scale 1
        // and spline degree 3. The handle and owner come back as handle strings.
        const std::vector<Case> cases = {
            {line, "start", Vec3{1, 2, 0}},
            {line, "end", Vec3{3, 4, 0}},
            {line, "layer", std::string("0")},
            {line, "color", std::int64_t(256)},
            {line, "linetype", std::string("BYLAYER")},
            {line, "lineweight", std::int64_t(-1)},
            {line, "ltscale", 1.0},
            {line, "true_color", std::int64_t(-1)},
            {line, "thickness", 0.0},
            {line, "extrusion", Vec3{0, 0, 1}},
            {line, "handle", handle_to_string(line->handle())},
            {line, "owner", handle_to_string(msp.owner_handle())},
            {arc, "radius", 5.0},
            {arc, "end_angle", 60.0},
            {text, "text", std::string("Porte")},
            {text, "rotation", 90.0},
            {text, "style", std::string("Standard")},
            {text, "halign", std::int64_t(0)},
            {text, "valign", std::int64_t(0)},
            {text, "width", 1.0},
            {mtext, "text", std::string("a\\Pb")},
            {mtext, "char_height", 3.5},
            {mtext, "attachment_point", std::int64_t(5)},
            {ins, "name", std::string("Fenetre")},
            {ins, "yscale", 3.0},
            {ins, "zscale", 1.0},
            {ins, "rotation", 45.0},
            {ell, "ratio", 0.5},
            {ell, "start_param", 0.25},
            {ell, "major_axis", Vec3{4, 0, 0}},
            {lw, "flags", std::int64_t(1)},
            {lw, "const_width", 0.0},
            {lw, "count", std::int64_t(2)},
            {solid, "vtx3", Vec3{1, 1, 0}},
            {spline, "degree", std::int64_t(3)},
            {spline, "n_fit_points", std::int64_t(4)},
            {hatch, "pattern_name", std::string("ANSI31")},
            {hatch, "solid_fill", std::int64_t(0)},
            {hatch, "pattern_scale", 2.0},
        };
        for (const Case& c : cases) {
            const auto got = get_attribute(*c.e, c.name);
            // The attribute name is printed if it is absent.
            QVERIFY2(got, c.name);
            QCOMPARE(show(*got), show(c.expected));
        }
        // An attribute of another entity type, like an unknown name, gives an empty result rather
        // than an error.
        QVERIFY(!get_attribute(*line, "radius"));
        QVERIFY(!get_attribute(*line, "nimportequoi"));
    }

    void set_then_get()
    {
        auto d = make_drawing();
        Layout& msp = d->modelspace();
        Entity* line = add_line(msp, {0, 0, 0}, {1, 0, 0});
        Entity* text = add_text(msp, "x", {0, 0, 0});
        // A DIMENSION made from raw tags, with AcDbEntity, AcDbDimension and AcDbAlignedDimension
        // subclasses holding points 10, 13 and 14.
        Entity* dim = d->new_entity("DIMENSION");
        dim->tags() = {Tag::make_str(100, "AcDbEntity"), Tag::make_str(8, "0"), Tag::make_str(100, "AcDbDimension"),
                       Tag::make_str(2, "*D1"), Tag::make_real(10, 0), Tag::make_real(20, 0), Tag::make_real(30, 0),
                       Tag::make_int(70, 32), Tag::make_str(100, "AcDbAlignedDimension"), Tag::make_real(13, 1),
                       Tag::make_real(23, 1), Tag::make_real(33, 0), Tag::make_real(14, 5), Tag::make_real(24, 1),
                       Tag::make_real(34, 0)};
        struct Case { Entity* e; const char* name; Value v; Value expected; };
        // Each case sets a value and expects it read back, sometimes converted: real 5.0 becomes
        // integer colour 5, and integer 2 becomes real thickness 2.0.
        const std::vector<Case> cases = {
            {line, "layer", std::string("Murs"), std::string("Murs")},
            {line, "color", std::int64_t(3), std::int64_t(3)},
            {line, "color", 5.0, std::int64_t(5)},   // an integral real is accepted
            {line, "lineweight", std::int64_t(50), std::int64_t(50)},
            {line, "end", Vec3{9, 9, 0}, Vec3{9, 9, 0}},
            {line, "thickness", std::int64_t(2), 2.0},
            {text, "valign", std::int64_t(2), std::int64_t(2)},
            {text, "halign", std::int64_t(1), std::int64_t(1)},
            {text, "align_point", Vec3{4, 0, 0}, Vec3{4, 0, 0}},
            {dim, "defpoint3", Vec3{6, 2, 0}, Vec3{6, 2, 0}},
            {dim, "text", std::string("<> m"), std::string("<> m")},
            {dim, "dimstyle", std::string("KORVEL"), std::string("KORVEL")},
        };
        for (const Case& c : cases) {
            set_attribute(*c.e, c.name, c.v);
            QCOMPARE(show(*get_attribute(*c.e, c.name)), show(c.expected));
        }
        // Each value went into its subclass: the colour with the common data, valign into the
        // second AcDbText, the text override into AcDbDimension.
        QVERIFY(line->find(62, "AcDbEntity"));
        const auto& tt = text->tags();
        // valign, group 73, is appended after the second AcDbText marker, which sits right before
        // it at the end of the tags.
        QCOMPARE(tt.back().code, 73);
        QCOMPARE(tt[tt.size() - 2].text(), std::string_view("AcDbText"));
        QVERIFY(dim->find(1, "AcDbDimension"));
        // defpoint3 was written to group 14, whose x is now 6.
        QCOMPARE(dim->get_point(14)->x, 6.0);
    }

    void rejects_unknown_names_and_wrong_kinds()
    {
        auto d = make_drawing();
        Entity* line = add_line(d->modelspace(), {0, 0, 0}, {1, 0, 0});
        // Rejected, in order: an attribute LINE lacks, a real for a point, an integer for a
        // string, a non-integral real for the integer colour, and the handle, which cannot be set.
        QVERIFY_THROWS_EXCEPTION(Error, set_attribute(*line, "radius", 2.0));
        QVERIFY_THROWS_EXCEPTION(Error, set_attribute(*line, "start", 2.0));
        QVERIFY_THROWS_EXCEPTION(Error, set_attribute(*line, "layer", std::int64_t(2)));
        QVERIFY_THROWS_EXCEPTION(Error, set_attribute(*line, "color", 2.5));
        QVERIFY_THROWS_EXCEPTION(Error, set_attribute(*line, "handle", std::string("FF")));
        // The error for an unknown name carries the text 'Attribut inconnu'.
        try {
            set_attribute(*line, "rayon", 1.0);
            QFAIL("no error for an unknown name");
        } catch (const Error& e) {
            QVERIFY(std::string(e.what()).find("Attribut inconnu") != std::string::npos);
        }
    }

    void entities_without_subclass_markers()
    {
        // Entities of R12 files have no markers: attributes are found and replaced in place.
        Drawing d;
        Entity* c = d.new_entity("CIRCLE");
        c->tags() = {Tag::make_str(8, "Plan"), Tag::make_real(10, 1), Tag::make_real(20, 2), Tag::make_real(30, 0),
                     Tag::make_real(40, 3)};
        QCOMPARE(show(*get_attribute(*c, "layer")), QString("str Plan"));
        QCOMPARE(show(*get_attribute(*c, "radius")), QString("real 3"));
        set_attribute(*c, "radius", 4.0);
        // Still five tags: the radius replaced tag 40 at index 4 instead of adding a new one.
        QCOMPARE(c->tags().size(), std::size_t(5));
        QCOMPARE(c->tags()[4].as_real(), 4.0);
    }

    void mtext_text_is_rechunked()
    {
        auto d = make_drawing();
        Entity* m = add_mtext(d->modelspace(), "court", {0, 0, 0});
        const std::string long_text(600, 'x');
        set_attribute(*m, "text", long_text);
        QCOMPARE(show(*get_attribute(*m, "text")), show(long_text));
        int groups = 0;
        for (const Tag& t : m->tags()) groups += (t.code == 3 || t.code == 1);
        // The 600 characters are held in three tags of code 3 or 1 and read back joined.
        QCOMPARE(groups, 3);
        set_attribute(*m, "text", std::string("court"));
        // Writing short text again leaves no old chunks behind.
        QCOMPARE(mtext_text(*m), std::string("court"));
    }

    void hatch_pattern_scale_and_angle_move_the_lines()
    {
        auto d = make_drawing();
        HatchData h;
        h.pattern_name = "ANSI31";
        HatchPath p;
        p.is_polyline = true;
        p.vertices = {{0, 0}, {1, 0}, {1, 1}};
        h.paths = {p};
        // One pattern line: angle 0, base (1, 0, 0), offset (0, 2, 0), dashes 1 and -0.5.
        h.pattern_lines = {{0, {1, 0, 0}, {0, 2, 0}, {1, -0.5}}};
        Entity* e = add_hatch(d->modelspace(), h);
        set_attribute(*e, "pattern_scale", 3.0);
        HatchData b = hatch_data(*e);
        QCOMPARE(b.pattern_scale, 3.0);
        // Scale 3 multiplies the offset and the dashes: 2 becomes 6 and -0.5 becomes -1.5.
        QCOMPARE(b.pattern_lines[0].offset.y, 6.0);
        QCOMPARE(b.pattern_lines[0].dashes[1], -1.5);
        set_attribute(*e, "pattern_angle", 90.0);
        b = hatch_data(*e);
        QCOMPARE(b.pattern_angle, 90.0);
        QCOMPARE(b.pattern_lines[0].angle, 90.0);
        // At 90 degrees the scaled offset (0, 6) turns to (-6, 0), and the scaled base (3, 0)
        // turns to (0, 3).
        QVERIFY(std::abs(b.pattern_lines[0].offset.x + 6.0) < 1e-12);
        QVERIFY(std::abs(b.pattern_lines[0].base.y - 3.0) < 1e-12);
        // The boundary path survives both changes.
        QCOMPARE(b.paths.size(), std::size_t(1));
    }

    void attribute_lists()
    {
        const auto line = attributes_of("LINE");
        auto has = [](const std::vector<AttributeDef>& v, std::string_view n) {
            return std::any_of(v.begin(), v.end(), [&](const AttributeDef& a) { return a.name == n; });
        };
        QVERIFY(has(line, "layer") && has(line, "start") && !has(line, "radius"));
        // Each of these types lists more attributes than an unknown type does.
        for (const char* t : {"DIMENSION", "HATCH", "SPLINE", "LEADER", "TRACE", "POLYLINE", "POINT"})
            QVERIFY2(attributes_of(t).size() > attributes_of("UNKNOWN").size(), t);
        QVERIFY(has(attributes_of("DIMENSION"), "defpoint5"));
    }
};

KORVEL_TEST_APPLESS_MAIN(TestAttributes)

}  // namespace test_attributes

#include "test_attributes.moc"
