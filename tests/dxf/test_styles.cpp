// ACI colours, standard linetypes and standard hatch patterns.
#include "dxf/colors.h"
#include "dxf/hatch_lines.h"
#include "dxf/linetypes.h"
#include "dxf/patterns.h"
#include "dxf/structure.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <map>

namespace test_styles {

// Each private slot runs as its own test case, and the two slots ending in _data feed rows to the
// slot of the same name without the suffix.
class TestStyles : public QObject {
    Q_OBJECT
private slots:
    // Checks sample entries of the colour index table against exact RGB values, and that indices
    // outside 0..255 give no colour at all.
    void aci_table()
    {
        struct Case { int aci; int r, g, b; };
        // Index 0 maps to black here, 1 to 9 are the fixed colours, 250 to 255 a grey ramp. In the
        // hue ramp shown, even indices are the full colour and odd ones a paler tint of it (10 and
        // 11), and later entries in a group of ten darken the same pair (12, 13, then 18, 19).
        const Case cases[] = {{0, 0, 0, 0},        {1, 255, 0, 0},     {2, 255, 255, 0},   {5, 0, 0, 255},
                              {7, 255, 255, 255},  {8, 128, 128, 128}, {9, 192, 192, 192}, {10, 255, 0, 0},
                              {11, 255, 127, 127}, {12, 165, 0, 0},    {13, 165, 82, 82},  {18, 38, 0, 0},
                              {19, 38, 19, 19},    {20, 255, 63, 0},   {21, 255, 159, 127}, {30, 255, 127, 0},
                              {40, 255, 191, 0},   {50, 255, 255, 0},  {60, 191, 255, 0},  {90, 0, 255, 0},
                              {130, 0, 255, 255},  {170, 0, 0, 255},   {210, 255, 0, 255}, {240, 255, 0, 63},
                              {250, 51, 51, 51},   {254, 190, 190, 190}, {255, 255, 255, 255}};
        for (const Case& c : cases) {
            const auto rgb = dxf::aci_to_rgb(c.aci);
            // The index is the failure message, so a missing entry names itself.
            QVERIFY2(rgb, qPrintable(QString::number(c.aci)));
            QCOMPARE(int(rgb->r), c.r);
            QCOMPARE(int(rgb->g), c.g);
            QCOMPARE(int(rgb->b), c.b);
        }
        // Just past either end of the table the lookup returns an empty result rather than
        // clamping.
        QVERIFY(!dxf::aci_to_rgb(256));
        QVERIFY(!dxf::aci_to_rgb(-1));
    }

    // rgb_to_aci returns the index of the nearest table colour, breaking ties by the lowest index.
    void nearest_aci()
    {
        QCOMPARE(dxf::rgb_to_aci(255, 0, 0), 1);       // equal to 10 as well: the lower index wins
        // A colour a few units off pure red still lands on index 1, so the match is by distance
        // and not by equality.
        QCOMPARE(dxf::rgb_to_aci(250, 5, 3), 1);
        // Black is exactly entry 0, yet the result is at least 1, so index 0 never comes back from
        // the search.
        QVERIFY(dxf::rgb_to_aci(0, 0, 0) >= 1);
        // Round trip over 1..255: a duplicated colour (for example 255, which equals 7) comes back
        // as the lowest index holding it, so back is never above i and always has the same RGB.
        for (int i = 1; i < 256; ++i) {
            const auto c = *dxf::aci_to_rgb(i);
            const int back = dxf::rgb_to_aci(c.r, c.g, c.b);
            QVERIFY(back <= i);
            QCOMPARE(*dxf::aci_to_rgb(back), c);
        }
    }

    // Looks up the standard linetypes by name and checks their dash patterns.
    void linetypes()
    {
        for (const char* name : {"CONTINUOUS", "DASHED", "HIDDEN", "CENTER", "PHANTOM", "DASHDOT", "DIVIDE", "DOT",
                                 "DASHED2", "CENTER2"})
            QVERIFY2(dxf::find_standard_linetype(name), name);
        // The lookup ignores case: "dashed" finds DASHED.
        QVERIFY(dxf::find_standard_linetype("dashed"));
        QVERIFY(!dxf::find_standard_linetype("NOPE"));
        const auto* dashed = dxf::find_standard_linetype("DASHED");
        QCOMPARE(dashed->pattern, (std::vector<double>{0.75, 0.5, -0.25}));
        QCOMPARE(dxf::find_standard_linetype("DOT")->pattern, (std::vector<double>{0.25, 0.0, -0.25}));
        // HIDDENX2 is found although it is not in the list above, and its pattern equals that of
        // DASHED.
        QCOMPARE(dxf::find_standard_linetype("HIDDENX2")->pattern, (std::vector<double>{0.75, 0.5, -0.25}));
        // Element 0 of each pattern is its total length, and the elements after it are dashes
        // (positive), gaps (negative) or dots (zero). DASHED gives 0.75 = 0.5 + |-0.25|, and DOT
        // gives 0.25 = 0 + |-0.25|.
        for (const auto& lt : dxf::standard_linetypes()) {
            double sum = 0;
            for (std::size_t i = 1; i < lt.pattern.size(); ++i) sum += std::fabs(lt.pattern[i]);
            QCOMPARE(lt.pattern[0], sum);
            QVERIFY(!lt.description.empty());
        }
    }

    // Writes each standard linetype as a record of the LTYPE table of a new drawing, then reads
    // one back as tags.
    void linetype_records()
    {
        auto d = dxf::new_drawing();
        for (const auto& lt : dxf::standard_linetypes()) dxf::add_linetype(*d, lt);
        dxf::Entity* e = d->table("LTYPE")->get("DASHDOT");
        QVERIFY(e);
        // DASHDOT has four elements (group 73), and its total length in group 40 is 0.5 + 0.25 + 0
        // + 0.25 = 1.0.
        QCOMPARE(*e->get_int(73), std::int64_t(4));
        QCOMPARE(*e->get_real(40), 1.0);
        std::vector<double> elements;
        // The elements are the group 49 tags, in their stored order and with their signs.
        for (const auto& t : e->tags())
            if (t.code == 49) elements.push_back(t.real);
        QCOMPARE(elements, (std::vector<double>{0.5, -0.25, 0.0, -0.25}));
        const std::size_t count = d->table("LTYPE")->records().size();
        // Adding a name already in the table returns the existing record and adds no second one.
        QCOMPARE(dxf::add_linetype(*d, *dxf::find_standard_linetype("DASHDOT")), e);   // taken: kept as is
        QCOMPARE(d->table("LTYPE")->records().size(), count);
    }

    // Every name listed must exist. SOLID alone has no line families, and each family has a
    // positive spacing.
    void patterns_exist()
    {
        for (const char* name : {"SOLID", "ANSI31", "ANSI32", "ANSI33", "ANSI34", "ANSI35", "ANSI37", "ANSI38", "NET",
                                 "NET3", "BRICK", "HONEY", "AR-CONC", "GRAVEL", "EARTH", "AR-SAND", "CLAY", "STEEL",
                                 "INSUL", "PLAST", "GRASS", "DOTS", "SQUARE", "TRIANG", "STARS", "ANGLE", "ZIGZAG"}) {
            const auto* p = dxf::find_standard_pattern(name);
            QVERIFY2(p, name);
            QCOMPARE(p->lines.empty(), std::string_view(name) == "SOLID");
            for (const auto& l : p->lines) QVERIFY2(l.spacing > 0, name);
        }
    }

    void pattern_lines_as_stored()
    {
        // ANSI31 at scale 2 turned 30 degrees: a 75-degree family whose offset is the 0.25 step
        // across the lines, turned with them.
        const auto lines = dxf::pattern_lines_of(*dxf::find_standard_pattern("ANSI31"), 2.0, 30.0);
        // ANSI31 is a single family of lines.
        QCOMPARE(lines.size(), std::size_t(1));
        // Its own 45 degrees plus the 30-degree rotation gives 75.
        QCOMPARE(lines[0].angle, 75.0);
        const double a = 75 * M_PI / 180;
        // The offset is 0.25 * (-sin a, cos a), perpendicular to the line direction (cos a, sin
        // a); 1e-12 absorbs rounding in the trigonometry.
        QVERIFY(std::fabs(lines[0].offset.x + 0.25 * std::sin(a)) < 1e-12);
        QVERIFY(std::fabs(lines[0].offset.y - 0.25 * std::cos(a)) < 1e-12);
        // For BRICK at scale 10 turned 90 degrees, the checked base point and dash lengths are in
        // scaled, rotated drawing units.
        const auto brick = dxf::pattern_lines_of(*dxf::find_standard_pattern("BRICK"), 10.0, 90.0);
        QVERIFY(std::fabs(brick[2].base.x - 0.0) < 1e-12 && std::fabs(brick[2].base.y - 2.5) < 1e-12);
        QCOMPARE(brick[1].dashes, (std::vector<double>{2.5, -2.5}));
    }

    // The stones of GRAVEL and AR-CONC are closed outlines: away from the clipping boundary
    // every segment end meets the end of another segment.
    void stone_outlines_close_data() { QTest::addColumn<QString>("name"); QTest::newRow("GRAVEL") << "GRAVEL"; QTest::newRow("AR-CONC") << "AR-CONC"; }
    // Hatches a 20 x 20 square with the named pattern and counts how often each segment end occurs
    // among all the ends.
    void stone_outlines_close()
    {
        QFETCH(QString, name);
        dxf::HatchData h;
        h.pattern_name = name.toStdString();
        dxf::HatchPath path;
        path.is_polyline = true;
        path.vertices = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
        h.paths.push_back(path);
        const auto segs = dxf::pattern_segments(h);
        std::map<std::pair<long, long>, int> ends;
        // Ends are keyed by coordinates rounded to a millionth, so ends that differ only by
        // rounding error share one key.
        auto key = [](dxf::Vec3 p) { return std::make_pair(std::lround(p.x * 1e6), std::lround(p.y * 1e6)); };
        int stones = 0;
        for (const auto& s : segs) {
            // A zero-length segment is a dot: it has no partner and would otherwise count as an
            // odd end.
            if (s.start == s.end) continue;   // dots
            ++ends[key(s.start)];
            ++ends[key(s.end)];
            ++stones;
        }
        // With too few segments the closure check below would prove nothing, so a minimum is
        // required.
        QVERIFY(stones > 100);
        int checked = 0;
        for (const auto& [k, count] : ends) {
            const double x = k.first / 1e6, y = k.second / 1e6;
            // Only ends at least 3 units inside the boundary are tested, since clipping cuts
            // outlines open near the edge.
            if (x < 3 || x > 17 || y < 3 || y > 17) continue;
            ++checked;
            // An outline closes when each of its corners is shared by two segment ends, so every
            // count is even.
            QCOMPARE(count % 2, 0);
        }
        // Ensures that enough interior points were actually checked.
        QVERIFY(checked > 50);
    }
};

KORVEL_TEST_APPLESS_MAIN(TestStyles)

}  // namespace test_styles

#include "test_styles.moc"
