/*
 * Feeds malformed, truncated and randomly damaged DXF data to dxf::read_buffer and checks that
 * each input either yields a drawing or raises dxf::Error; any other exception escapes and fails
 * the test. The cases table pairs each input with an expected outcome and, when it loads, the
 * model space entity count. On every load the test also creates two entities and requires nonzero,
 * consecutive handles, whatever handles the file held. every_truncation and random_damage pass
 * every prefix, and mutated copies of kSample and of a small binary file, through attempt, so only
 * a crash or a foreign exception can fail them.
 */
#include "dxf/reader.h"
#include "dxf/fixtures.h"

#include <QTest>

#include "test_main.h"

#include <cstdio>
#include <random>
#include <unordered_map>

namespace test_hostile {

using fixtures::file;
using fixtures::lines;

namespace {

// Stored in the data table as int, so Fails is 0 and Loads is 1.
enum Outcome { Fails, Loads };

// Either a drawing, or dxf::Error; anything else escapes and fails the test.
std::unique_ptr<dxf::Drawing> attempt(std::string_view data)
{
    try {
        return dxf::read_buffer(data);
    } catch (const dxf::Error&) {
        // Only dxf::Error becomes nullptr; callers that ignore the result still fail on any other
        // exception.
        return nullptr;
    }
}

// The sentinel has an embedded NUL, so its length of 22 is given explicitly: 18 letters, then
// \r\n, \x1a and \0.
std::string binary_r12(std::string_view body) { return std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string(body); }

// `n` points whose handles all fall in one bucket of an identity-hashed index of the size the
// reader gives it, fixed-width so that the size does not depend on the handles.
std::string crafted_handles(int n)
{
    // Handles are step, 2*step … n*step, printed as 16 hex digits, so the text length is the same
    // for every step and make(1) predicts the size of the final file.
    auto make = [n](std::size_t step) {
        std::string s = "0\nSECTION\n2\nENTITIES\n";
        char buf[24];
        for (int i = 1; i <= n; ++i) {
            std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(step * i));
            s += "0\nPOINT\n5\n" + std::string(buf) + "\n";
        }
        return s + "0\nENDSEC\n0\nEOF\n";
    };
    std::unordered_map<std::uint64_t, int> index;
    // Sized from the text length divided by 100 and then filled with n keys, so the bucket count
    // should match the reader's index; if the hash is the identity and the bucket is key modulo
    // bucket_count, every multiple of that count lands in bucket zero.
    index.reserve(make(1).size() / 100);
    for (int i = 0; i < n; ++i) index[static_cast<std::uint64_t>(i)] = 0;
    return make(index.bucket_count());
}

// A valid base: a POLYLINE with VERTEX and SEQEND, an INSERT with ATTRIB and SEQEND, and an
// LWPOLYLINE whose extended data opens a 1002 brace group and never closes it; the second argument
// holds header variables.
const std::string kSample = file(
    "0|POLYLINE|5|10|8|0|66|1|0|VERTEX|5|11|8|0|10|1|20|1|0|SEQEND|5|12|8|0|"
    "0|INSERT|5|20|8|0|66|1|2|B|10|0|20|0|0|ATTRIB|5|21|8|0|1|v|2|T|0|SEQEND|5|22|"
    "0|LWPOLYLINE|5|30|100|AcDbEntity|8|0|100|AcDbPolyline|90|2|70|1|10|0|20|0|10|1|20|1|1001|APP|1002|{|1070|1",
    "9|$ACADVER|1|AC1015|9|$HANDSEED|5|40|9|$DWGCODEPAGE|3|ANSI_1252");

}  // namespace

class TestHostile : public QObject {
    Q_OBJECT
private slots:
    // Each case: what cannot be read raises dxf::Error; what real files get wrong is tolerated.
    void cases_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("modelspace");   // entity count when it loads
        // Copies with an explicit size so embedded NULs survive into the QByteArray; n defaults to
        // 0 for rows that fail.
        auto row = [](const char* name, const std::string& data, Outcome o, int n = 0) {
            QTest::newRow(name) << QByteArray(data.data(), static_cast<qsizetype>(data.size())) << int(o) << n;
        };
        row("empty", "", Fails);
        row("blank lines only", "\n\n\n", Fails);
        row("comment only", lines("999|rien"), Fails);
        row("dwg file", "AC1032\0\0\0\0\0\x01", Fails);
        row("sentinel only", binary_r12(""), Fails);
        // The explicit length of 14 keeps the NULs: 10 bytes for the section start, then "ENTI"
        // with no terminating NUL.
        row("binary string without end", binary_r12(std::string("\0SECTION\0\x02" "ENTI", 14)), Fails);
        // 30 bytes in all: 10 for the section start, 9 for "ENTITIES\0", 6 for "\0LINE\0", then 5
        // more.
        row("binary chunk longer than the file", binary_r12(std::string("\0SECTION\0\x02" "ENTITIES\0\0LINE\0\xff\xec\x03\xff\x01", 30)), Fails);
        row("binary NaN", binary_r12(std::string("\0SECTION\0\x02" "ENTITIES\0\0LINE\0\x0a\0\0\0\0\0\0\xf8\x7f", 34)), Fails);
        row("text where a number is due", file("0|CIRCLE|8|0|10|0|20|0|40|grand"), Fails);
        row("NaN in text", file("0|CIRCLE|8|0|10|nan|20|0|40|1"), Fails);
        row("infinite real", file("0|CIRCLE|8|0|10|1e999|20|0|40|1"), Fails);
        row("empty number", file("0|CIRCLE|8|0|10||20|0|40|1"), Fails);
        row("group code beyond int", lines("0|SECTION|99999999999|x"), Fails);
        // One 1 MiB line with no newline at all.
        row("one long line", std::string(1 << 20, 'A'), Fails);
        // Five lines leave the final group code without a value.
        row("odd number of lines", lines("0|SECTION|2|ENTITIES|0"), Fails);

        row("missing EOF", lines("0|SECTION|2|ENTITIES|0|LINE|8|0|0|ENDSEC"), Loads, 1);
        row("missing ENDSEC and EOF", lines("0|SECTION|2|ENTITIES|0|LINE|8|0|0|POINT|8|0"), Loads, 2);
        row("data after EOF", file("0|POINT|8|0") + "\x01\x02garbage", Loads, 1);
        row("lower case keywords", lines("0|section|2|entities|0|line|8|0|0|endsec|0|eof"), Loads, 1);
        row("sections without names", lines("0|SECTION|0|ENDSEC|0|SECTION|2|ENTITIES|0|POINT|0|ENDSEC"), Loads, 1);
        // The declared count is INT_MAX while only two vertices follow; the row still expects the
        // entity to load.
        row("huge vertex count", file("0|LWPOLYLINE|8|0|90|2147483647|10|0|20|0|10|1|20|1"), Loads, 1);
        row("huge table count", lines("0|SECTION|2|TABLES|0|TABLE|2|LAYER|70|2147483647|0|ENDTAB|0|ENDSEC|0|EOF"), Loads, 0);
        row("integer overflow clamped", file("0|POINT|8|0|70|99999999999999999999999"), Loads, 1);
        row("real in an integer code", file("0|POINT|8|0|62|3.0"), Loads, 1);
        // The three points load even though one handle is too wide and one is not hex; with
        // $HANDSEED at the 64-bit maximum, cases still expects fresh handles to be nonzero and
        // consecutive.
        row("absurd handles", file("0|POINT|5|FFFFFFFFFFFFFFFFFF|0|POINT|5|zz|0|POINT|5|0", "9|$HANDSEED|5|FFFFFFFFFFFFFFFF"), Loads, 3);
        row("duplicate handles", file("0|POINT|5|A|0|POINT|5|A"), Loads, 2);
        row("polyline without SEQEND", file("0|POLYLINE|8|0|0|VERTEX|8|0|0|LINE|8|0"), Loads, 2);
        // The stray VERTEX and SEQEND each count as a model-space entity, hence 2.
        row("stray VERTEX and SEQEND", file("0|VERTEX|8|0|0|SEQEND"), Loads, 2);
        row("BLOCK without ENDBLK", lines("0|SECTION|2|BLOCKS|0|BLOCK|2|B|0|LINE|0|ENDSEC|0|EOF"), Loads, 0);
        row("ENDBLK without BLOCK", lines("0|SECTION|2|BLOCKS|0|ENDBLK|0|ENDSEC|0|EOF"), Loads, 0);
        row("TABLE without ENDTAB", lines("0|SECTION|2|TABLES|0|TABLE|2|LAYER|0|LAYER|2|A|0|ENDSEC|0|EOF"), Loads, 0);
        // 30000 copies of a HEADER and a BLOCKS section, none of which put anything in model
        // space.
        std::string many;
        for (int i = 0; i < 30000; ++i)
            many += "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|0|ENDSEC|0|SECTION|2|BLOCKS|0|BLOCK|2|B|0|ENDBLK|0|ENDSEC|";
        row("many small sections", lines(many + "0|EOF"), Loads, 0);
        row("crafted handles", crafted_handles(100000), Loads, 100000);
        row("unknown group codes", file("0|POINT|-7|x|5000|y|8|0"), Loads, 1);
        row("invalid UTF-8 in R2018", file("0|TEXT|1|\xff\xfe\xc3", "9|$ACADVER|1|AC1032"), Loads, 1);
        row("unterminated escape", file("0|TEXT|1|\\U+00", "9|$DWGCODEPAGE|3|ANSI_932"), Loads, 1);
    }
    void cases()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, outcome);
        QFETCH(int, modelspace);
        try {
            auto d = dxf::read_buffer(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
            // Reaching this line with Fails expected makes the comparison fail.
            QCOMPARE(outcome, int(Loads));
            QCOMPARE(int(d->modelspace().entities().size()), modelspace);
            // Whatever the handles read, new ones stay usable and distinct.
            const dxf::Handle h = d->new_entity("POINT")->handle();
            QVERIFY(h != 0);
            // The second new handle must be exactly h + 1, so the counter kept advancing after the
            // first one.
            QCOMPARE(d->new_entity("POINT")->handle(), h + 1);
        } catch (const dxf::Error& e) {
            // The reader's message becomes the failure text when a row expected to load throws
            // instead.
            QVERIFY2(outcome == Fails, e.what());
        }
    }

    // Every prefix of a file, ASCII and binary, reads or fails cleanly.
    void every_truncation()
    {
        // 74 bytes. Literals are split wherever a following character is a hex digit ("E", "2A",
        // "0"), because a hex escape would otherwise swallow it.
        const std::string binary = binary_r12(std::string(
            "\0SECTION\0\x02" "ENTITIES\0"
            "\0LINE\0\x05" "2A\0\x08" "0\0\x0a\0\0\0\0\0\0\xf0\x3f\x14\0\0\0\0\0\0\0\x40\xff\xe8\x03x\0\xff\xec\x03\x02\xab\xcd"
            "\0ENDSEC\0\0EOF\0", 74));
        for (const std::string& full : {kSample, binary}) {
            // The full file must load, so the prefixes test truncation rather than a file that
            // never reads.
            QVERIFY(attempt(full));
            // Results are ignored; each prefix may load or throw dxf::Error.
            for (std::size_t n = 0; n < full.size(); ++n) attempt(std::string_view(full).substr(0, n));
        }
    }

    // Random damage to a valid file never crashes or hangs.
    void random_damage()
    {
        // The fixed seed makes each run apply the same damage.
        std::mt19937 rng(12345);
        for (int round = 0; round < 2000; ++round) {
            std::string data = kSample;
            // Between 1 and 4 edits per round.
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < edits; ++k) {
                // At most 4 erasures of 8 bytes remove 32 bytes, far fewer than kSample holds, so
                // data.size() is never zero here.
                const std::size_t at = rng() % data.size();
                switch (rng() % 3) {
                case 0: data[at] = static_cast<char>(rng()); break;
                case 1: data.erase(at, 1 + rng() % 8); break;
                // substr clamps its length to the end of the string, so a copy near the end is
                // simply shorter.
                default: data.insert(at, data.substr(rng() % data.size(), rng() % 16)); break;
                }
            }
            attempt(data);
        }
    }
};

KORVEL_TEST_APPLESS_MAIN(TestHostile)

}  // namespace test_hostile

#include "test_hostile.moc"
