/*
 * Exercises the DXF reader and its text codec: ASCII input with any line ending, real parsing,
 * code pages and \U+ escapes, handle and owner assignment, POLYLINE and INSERT child sequences,
 * the R2000 section layout, error positions, large inputs split onto a second thread, file errors,
 * and agreement between ASCII and binary files. Most tests build their input with fixtures::lines
 * or fixtures::file, where each | becomes a line break and file() wraps the text in an ENTITIES
 * section, then parse it with dxf::read_buffer. Each *_data slot feeds the slot of the same name
 * through QFETCH. Failures are checked through dxf::Error's where(), reason() and binary(), and
 * the ezdxf comparison writes files from a Python script and reads them back with read_file.
 */
#include "dxf/encoding.h"
#include "dxf/reader.h"
#include "dxf/token_source.h"
#include "dxf/fixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

namespace test_reader {

using fixtures::file;
using fixtures::lines;

namespace {

std::string str(std::string_view s) { return std::string(s); }

dxf::Entity* first(dxf::Drawing& d) { return d.modelspace().entities().at(0); }

// The tags of an entity as comparable text.
std::string dump(const dxf::Entity& e)
{
    // Reals go through std::to_string, which prints six decimals, so two dumps agree whenever
    // values match to that precision; strings and every other kind print their text. Tags the
    // reader moves out of the list, such as handles and owners, show by their absence.
    std::string out = str(e.type()) + ":";
    for (const dxf::Tag& t : e.tags()) {
        out += " " + std::to_string(t.code) + "=";
        switch (t.kind()) {
        case dxf::Kind::Real: out += std::to_string(t.real); break;
        case dxf::Kind::Integer: out += std::to_string(t.integer); break;
        default: out += str(t.text()); break;
        }
    }
    return out;
}

}  // namespace

class TestReader : public QObject {
    Q_OBJECT
private slots:
    // The same file is joined with LF, CRLF and a lone CR, so each kind of ending must split into
    // the same lines.
    void line_ends_and_spaces_data()
    {
        QTest::addColumn<QString>("eol");
        QTest::newRow("LF") << "\n";
        QTest::newRow("CRLF") << "\r\n";
        QTest::newRow("CR") << "\r";
    }
    void line_ends_and_spaces()
    {
        QFETCH(QString, eol);
        // Codes and values carry leading and trailing spaces (" 10 ", " 1.5 ", "4 ", "  1"), and
        // +3e2 has a sign and an exponent; the reader must trim and parse them, so point 11 reads
        // as (300, 4, 0).
        const std::string text = lines("  0|SECTION|2|HEADER|9|$ACADVER|1|AC1009|0|ENDSEC|0|SECTION|2|ENTITIES|"
                                       "0|LINE|8|Murs| 10 | 1.5 |20|-2|30|0|11|+3e2|21|4 |31|0|62|  1|0|ENDSEC|0|EOF",
                                       eol.toStdString());
        auto d = dxf::read_buffer(text);
        QCOMPARE(d->version(), std::string("AC1009"));
        QCOMPARE(d->modelspace().entities().size(), std::size_t(1));
        dxf::Entity* e = first(*d);
        QCOMPARE(e->type(), std::string_view("LINE"));
        QCOMPARE(e->layer(), std::string_view("Murs"));
        QCOMPARE(e->get_point(10).value(), (dxf::Vec3{1.5, -2, 0}));
        QCOMPARE(e->get_point(11).value(), (dxf::Vec3{300, 4, 0}));
        QCOMPARE(e->color(), std::int64_t(1));
    }

    // Every real is the correctly rounded double of its text, whatever its form.
    void reals_data()
    {
        QTest::addColumn<QByteArray>("text");
        // -0 must keep its sign bit, 9007199254740993 is 2^53+1 and must round to even, that is
        // 2^53, 4.9e-324 is the smallest subnormal, and " 7 " has spaces on both sides.
        for (const char* t : {"0.1", "-12.375", "1.", ".5", "-0", "123456789012345", "1234567890.123456789",
                              "0.30000000000000004", "9007199254740993", "1e-3", "-2.5E+2", "4.9e-324", " 7 "})
            QTest::newRow(t) << QByteArray(t);
    }
    void reals()
    {
        QFETCH(QByteArray, text);
        auto d = dxf::read_buffer(file("0|CIRCLE|8|0|10|0|20|0|40|" + text.toStdString()));
        // std::strtod is the reference value: it skips the leading space of " 7 " and stops at the
        // trailing one.
        const double expected = std::strtod(text.constData(), nullptr);
        const double got = first(*d)->get_real(40).value();
        // memcmp compares bit patterns, so a lost sign on -0 or a one-ulp rounding error fails,
        // where == would accept -0 as 0.
        QVERIFY2(std::memcmp(&got, &expected, sizeof got) == 0, qPrintable(QString::number(got, 'g', 17)));
    }

    void code_pages_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("codepage");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1252") << QByteArray("AC1015") << QByteArray("ANSI_1252") << QByteArray("caf\xE9 \x80") << QString("café €");
        QTest::newRow("1252 lower case") << QByteArray("AC1009") << QByteArray("ansi_1252") << QByteArray("\xE9") << QString("é");
        QTest::newRow("DOS850") << QByteArray("AC1015") << QByteArray("DOS850") << QByteArray("\x82t\x82") << QString("été");
        QTest::newRow("1251") << QByteArray("AC1018") << QByteArray("ANSI_1251") << QByteArray("\xC4\xE0") << QString("Да");
        QTest::newRow("932") << QByteArray("AC1018") << QByteArray("ANSI_932") << QByteArray("\x82\xA0") << QString("あ");
        // A lead byte with no second byte at the end of the text must not throw; the expected
        // column holds what it becomes.
        QTest::newRow("932 bad byte") << QByteArray("AC1018") << QByteArray("ANSI_932") << QByteArray("a\x82") << QString("a‚");
        // An unknown page name is read like ANSI_1252, as the byte \xE9 giving é shows.
        QTest::newRow("unknown page") << QByteArray("AC1015") << QByteArray("ZZZ_1") << QByteArray("\xE9") << QString("é");
        QTest::newRow("escape") << QByteArray("AC1015") << QByteArray("ANSI_1252") << QByteArray("\\U+00E9t\\u+00e9") << QString("été");
        QTest::newRow("escape pair") << QByteArray("AC1015") << QByteArray("ANSI_1252") << QByteArray("\\U+D83D\\U+DE00") << QString("😀");
        // \U+ needs four hex digits, so 12G4 stays literal, and \P is left untouched since only
        // \U+ and \M+ escapes are decoded here.
        QTest::newRow("not an escape") << QByteArray("AC1015") << QByteArray("ANSI_1252") << QByteArray("\\U+12G4 \\P") << QString("\\U+12G4 \\P");
        // \M+ followed by 1 and the two bytes of the 932 row decodes to the same character; with a
        // 9 in front the escape stays as written.
        QTest::newRow("multibyte escape") << QByteArray("AC1015") << QByteArray("ANSI_1252") << QByteArray("\\M+182A0\\M+9FFFF") << QString("あ\\M+9FFFF");
        // From AC1021 on, text is read as UTF-8 whatever $DWGCODEPAGE says.
        QTest::newRow("utf-8") << QByteArray("AC1021") << QByteArray("ANSI_1252") << QByteArray("\xC3\xA9t\xC3\xA9") << QString("été");
        // Bytes that are not valid UTF-8 are read with the declared page instead, so the lone \xE9
        // still gives é.
        QTest::newRow("utf-8 bad byte") << QByteArray("AC1027") << QByteArray("ANSI_1252") << QByteArray("\xE9t\xC3\xA9") << QString("été");
        QTest::newRow("utf-8 escape") << QByteArray("AC1032") << QByteArray("ANSI_1252") << QByteArray("\\U+0416") << QString("Ж");
    }
    void code_pages()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, codepage);
        QFETCH(QByteArray, raw);
        QFETCH(QString, expected);
        // The name saved before $DWGCODEPAGE is decoded with the page that follows it.
        const std::string header = "9|$LASTSAVEDBY|1|" + raw.toStdString() + "|9|$ACADVER|1|" + version.toStdString() +
                                   "|9|$DWGCODEPAGE|3|" + codepage.toStdString();
        // The raw bytes also go into a TEXT entity, so the entity path and the header path must
        // produce the same expected string.
        auto d = dxf::read_buffer(file("0|TEXT|8|0|10|0|20|0|40|1|1|" + raw.toStdString(), header));
        QCOMPARE(QString::fromStdString(str(first(*d)->get_str(1).value())), expected);
        QCOMPARE(QString::fromStdString(str(d->header().get_str("$LASTSAVEDBY").value())), expected);
    }

    void encode_for_old_files_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("codepage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QString("abc") << QByteArray("ANSI_1252") << QByteArray("abc");
        QTest::newRow("1252") << QString("café €") << QByteArray("ANSI_1252") << QByteArray("caf\xE9 \x80");
        QTest::newRow("DOS850") << QString("été") << QByteArray("DOS850") << QByteArray("\x82t\x82");
        // A character the page cannot hold is written as a \U+ escape of its code point: Д becomes
        // \U+0414 between the plain a and b.
        QTest::newRow("missing in 1252") << QString("aДb") << QByteArray("ANSI_1252") << QByteArray("a\\U+0414b");
        QTest::newRow("missing in 1251") << QString("é") << QByteArray("ANSI_1251") << QByteArray("\\U+00E9");
        QTest::newRow("932") << QString("あ") << QByteArray("ANSI_932") << QByteArray("\x82\xA0");
        // A character beyond the BMP becomes two escapes, one for each of its UTF-16 surrogates.
        QTest::newRow("beyond the BMP") << QString("😀") << QByteArray("ANSI_1252") << QByteArray("\\U+D83D\\U+DE00");
    }
    void encode_for_old_files()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, codepage);
        QFETCH(QByteArray, bytes);
        const std::string utf8 = text.toStdString();
        const std::string encoded = dxf::encode_text(utf8, codepage.toStdString());
        QCOMPARE(QByteArray::fromStdString(encoded), bytes);
        // Decoding the encoded bytes with the same page must give back the original UTF-8, so page
        // bytes and escapes round-trip.
        QCOMPARE(dxf::decode_text(encoded, codepage.toStdString()), utf8);
    }

    void r12_without_handles()
    {
        // None of these entities has a group 5, as in R12 files, so the reader must give each one
        // a handle of its own.
        auto d = dxf::read_buffer(file("0|POINT|8|0|10|1|20|1|0|LINE|8|0|10|0|20|0|11|1|21|1|0|CIRCLE|8|0|10|0|20|0|40|2"));
        std::set<dxf::Handle> seen;
        for (dxf::Entity* e : d->modelspace().entities()) {
            // Each handle must be non-zero, registered so get() finds the same entity, and below
            // peek_next_handle so a fresh handle cannot reuse it; the set then proves the three
            // are distinct.
            QVERIFY(e->handle() != 0);
            QVERIFY(d->get(e->handle()) == e);
            QVERIFY(e->handle() < d->peek_next_handle());
            seen.insert(e->handle());
        }
        QCOMPARE(seen.size(), std::size_t(3));
    }

    void handles_and_owners()
    {
        // Handles and owners leave the tags; handles above the seed and fresh ones never collide.
        const std::string header = "9|$ACADVER|1|AC1015|9|$HANDSEED|5|30";
        // $HANDSEED 30 is hex, so fresh handles start at 0x30; the POINT has none and must not
        // receive 0x40, which the CIRCLE read after it claims.
        auto d = dxf::read_buffer(file("0|LINE|5|2A|330|1F|100|AcDbEntity|8|0|100|AcDbLine|10|0|20|0|11|1|21|1|"
                                       "0|POINT|100|AcDbEntity|8|0|100|AcDbPoint|10|0|20|0|"
                                       "0|CIRCLE|5|40|102|{ACAD_REACTORS|330|77|102|}|330|1F|100|AcDbEntity|8|0|"
                                       "100|AcDbCircle|330|99|10|0|20|0|40|1", header));
        const auto& ents = d->modelspace().entities();
        QCOMPARE(ents.size(), std::size_t(3));
        QCOMPARE(ents[0]->handle(), dxf::Handle(0x2A));
        // The dump lacks 5=2A and 330=1F: the handle and owner are stored on the entity, not kept
        // as tags.
        QCOMPARE(dump(*ents[0]), std::string("LINE: 100=AcDbEntity 8=0 100=AcDbLine 10=0.000000 20=0.000000 11=1.000000 21=1.000000"));
        QVERIFY(ents[1]->handle() >= 0x30 && ents[1]->handle() != 0x40);
        QCOMPARE(ents[2]->handle(), dxf::Handle(0x40));
        // The reactor's 330 and the one after the subclass marker are data, not the owner.
        QCOMPARE(dump(*ents[2]), std::string("CIRCLE: 102={ACAD_REACTORS 330=77 102=} 100=AcDbEntity 8=0 100=AcDbCircle "
                                             "330=99 10=0.000000 20=0.000000 40=1.000000"));
        // The next handle must pass the highest handle read, 0x40, even though that lies above the
        // seed.
        QVERIFY(d->peek_next_handle() > 0x40);
        // Every owner becomes model space's owner handle, including the POINT's, which had no 330
        // at all.
        for (dxf::Entity* e : ents) QCOMPARE(e->owner(), d->modelspace().owner_handle());
    }

    void polyline_and_insert_children()
    {
        // 66=1 on a POLYLINE or INSERT announces a sequence running up to SEQEND; the lower-case
        // "vertex" must still be taken as a VERTEX.
        auto d = dxf::read_buffer(file(
            "0|POLYLINE|5|10|8|0|66|1|10|0|20|0|30|0|"
            "0|VERTEX|5|11|8|0|10|1|20|1|0|VERTEX|5|12|8|0|10|2|20|1|0|vertex|5|13|8|0|10|3|20|1|0|SEQEND|5|14|8|0|"
            "0|INSERT|5|20|8|0|66|1|2|B|10|0|20|0|"
            "0|ATTRIB|5|21|8|0|1|v1|2|T1|0|ATTRIB|5|22|8|0|1|v2|2|T2|0|SEQEND|5|23|8|0|"
            "0|INSERT|5|30|8|0|2|B|10|0|20|0|"
            "0|LINE|5|31|8|0|10|0|20|0|11|1|21|1"));
        const auto& ents = d->modelspace().entities();
        // Four top-level entities, POLYLINE, INSERT, INSERT and LINE: VERTEX, ATTRIB and SEQEND
        // records become children or the seqend, not model space entries.
        QCOMPARE(ents.size(), std::size_t(4));
        dxf::Entity* pl = ents[0];
        QCOMPARE(pl->children().size(), std::size_t(3));
        QCOMPARE(pl->children()[2]->type(), std::string_view("VERTEX"));
        QCOMPARE(pl->children()[2]->get_point(10)->x, 3.0);
        QVERIFY(pl->seqend() && pl->seqend()->handle() == 0x14);
        dxf::Entity* ins = ents[1];
        QCOMPARE(ins->children().size(), std::size_t(2));
        QCOMPARE(ins->children()[1]->get_str(1).value(), std::string_view("v2"));
        QCOMPARE(ins->seqend()->handle(), dxf::Handle(0x23));
        for (dxf::Entity* parent : {pl, ins}) {
            // Children and the SEQEND are owned by their parent's handle, not by model space.
            for (dxf::Entity* c : parent->children()) QCOMPARE(c->owner(), parent->handle());
            QCOMPARE(parent->seqend()->owner(), parent->handle());
        }
        // The second INSERT has no 66 flag, so the LINE after it stays top level instead of being
        // taken as a child.
        QVERIFY(ents[2]->children().empty());
        QVERIFY(!ents[2]->seqend());
        QCOMPARE(ents[3]->type(), std::string_view("LINE"));
    }

    // An R2000-style file: tables, block records matched to blocks whatever their case, paper
    // space entities, objects, classes, thumbnail, unknown sections and entities.
    void structure()
    {
        // Some tags look like handles but are not: DIMSTYLE gives its handle in 105 and uses 5 for
        // its arrow block name, and dictionary D has a 330 inside its reactor group.
        const std::string text = lines(
            "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|9|$INSBASE|10|1|20|2|30|0|9|$HANDSEED|5|100|0|ENDSEC|"
            "0|SECTION|2|CLASSES|0|CLASS|1|ACDBDICTIONARYWDFLT|2|AcDbDictionaryWithDefault|3|ObjectDBX Classes|90|0|0|ENDSEC|"
            "0|SECTION|2|TABLES|"
            "0|TABLE|2|LAYER|5|2|330|0|100|AcDbSymbolTable|70|2|"
            "0|LAYER|5|10|330|2|100|AcDbSymbolTableRecord|100|AcDbLayerTableRecord|2|0|70|0|62|7|6|CONTINUOUS|"
            "0|LAYER|5|11|330|2|100|AcDbSymbolTableRecord|100|AcDbLayerTableRecord|2|Murs|70|0|62|1|6|CONTINUOUS|"
            "0|ENDTAB|"
            "0|TABLE|2|DIMSTYLE|5|A|330|0|100|AcDbSymbolTable|70|1|100|AcDbDimStyleTable|71|0|"
            "0|DIMSTYLE|105|27|330|A|100|AcDbSymbolTableRecord|100|AcDbDimStyleTableRecord|2|Standard|70|0|5|FLECHE|"
            "0|ENDTAB|"
            "0|TABLE|2|BLOCK_RECORD|5|1|330|0|100|AcDbSymbolTable|70|2|"
            "0|BLOCK_RECORD|5|1F|330|1|100|AcDbSymbolTableRecord|100|AcDbBlockTableRecord|2|*Model_Space|"
            "0|BLOCK_RECORD|5|1B|330|1|100|AcDbSymbolTableRecord|100|AcDbBlockTableRecord|2|*Paper_Space|"
            "0|BLOCK_RECORD|5|50|330|1|100|AcDbSymbolTableRecord|100|AcDbBlockTableRecord|2|Porte|"
            "0|ENDTAB|0|ENDSEC|"
            "0|SECTION|2|BLOCKS|"
            "0|BLOCK|5|20|330|1F|100|AcDbEntity|8|0|100|AcDbBlockBegin|2|*MODEL_SPACE|70|0|10|0|20|0|30|0|3|*MODEL_SPACE|"
            "0|ENDBLK|5|21|330|1F|100|AcDbEntity|8|0|100|AcDbBlockEnd|"
            "0|BLOCK|5|1C|330|1B|100|AcDbEntity|67|1|8|0|100|AcDbBlockBegin|2|*PAPER_SPACE|70|0|10|0|20|0|30|0|"
            "0|ENDBLK|5|1D|330|1B|100|AcDbEntity|67|1|8|0|100|AcDbBlockEnd|"
            "0|BLOCK|5|51|330|50|100|AcDbEntity|8|0|100|AcDbBlockBegin|2|porte|70|0|10|5|20|6|30|0|"
            "0|ARC|5|52|330|50|100|AcDbEntity|8|0|100|AcDbCircle|10|0|20|0|30|0|40|1|100|AcDbArc|50|0|51|90|"
            "0|ENDBLK|5|53|330|50|100|AcDbEntity|8|0|100|AcDbBlockEnd|"
            "0|ENDSEC|"
            "0|SECTION|2|ENTITIES|"
            "0|LINE|5|60|330|1F|100|AcDbEntity|8|Murs|100|AcDbLine|10|0|20|0|30|0|11|1|21|1|31|0|"
            "0|CIRCLE|5|61|330|1B|100|AcDbEntity|67|1|8|0|100|AcDbCircle|10|0|20|0|30|0|40|3|"
            "0|KORVEL_THING|5|62|330|1F|100|AcDbEntity|8|0|100|KorvelThing|1|garde|1001|KORVEL|1070|5|"
            "0|ENDSEC|"
            "0|SECTION|2|OBJECTS|"
            "0|DICTIONARY|5|C|330|0|100|AcDbDictionary|281|1|3|ACAD_GROUP|350|D|"
            "0|DICTIONARY|5|D|102|{ACAD_REACTORS|330|C|102|}|330|C|100|AcDbDictionary|281|1|"
            "0|ENDSEC|"
            "0|SECTION|2|ACDSDATA|70|2|0|ACDSSCHEMA|90|0|1|AcDb3DSolid_ASM_Data|0|ENDSEC|"
            "0|SECTION|2|THUMBNAILIMAGE|90|4|310|01020304|0|ENDSEC|"
            "0|EOF");
        auto d = dxf::read_buffer(text, {}, dxf::Structure::AsRead);
        QCOMPARE(d->header().get_point("$INSBASE").value(), (dxf::Vec3{1, 2, 0}));
        QCOMPARE(d->classes.size(), std::size_t(1));
        QCOMPARE(d->classes[0].size(), std::size_t(4));

        QCOMPARE(d->tables().size(), std::size_t(3));
        dxf::Table* layers = d->layers();
        QCOMPARE(layers->head()->handle(), dxf::Handle(2));
        QCOMPARE(layers->records().size(), std::size_t(2));
        // Record lookup ignores case: "MURS" finds the layer named Murs, whose owner 2 comes from
        // its 330, the LAYER table's handle.
        QCOMPARE(layers->get("MURS")->get_int(62).value(), std::int64_t(1));
        QCOMPARE(layers->get("Murs")->owner(), dxf::Handle(2));
        dxf::Entity* standard = d->table("DIMSTYLE")->get("Standard");
        QCOMPARE(standard->handle(), dxf::Handle(0x27));
        QCOMPARE(standard->get_str(5).value(), std::string_view("FLECHE"));   // DIMBLK, not a handle

        dxf::Layout& msp = d->modelspace();
        dxf::Layout* psp = d->paperspace();
        QVERIFY(psp);
        // The model space name comes from its BLOCK_RECORD, *Model_Space, not from the upper-case
        // BLOCK name *MODEL_SPACE.
        QCOMPARE(msp.name(), std::string("*Model_Space"));
        QCOMPARE(msp.owner_handle(), dxf::Handle(0x1F));
        QCOMPARE(psp->owner_handle(), dxf::Handle(0x1B));
        // The CIRCLE with 330=1B and 67=1 goes to paper space; the LINE and the unknown
        // KORVEL_THING stay in model space, in file order.
        QCOMPARE(msp.entities().size(), std::size_t(2));
        QCOMPARE(psp->entities().size(), std::size_t(1));
        QCOMPARE(psp->entities()[0]->type(), std::string_view("CIRCLE"));
        QCOMPARE(d->layout_of(*psp->entities()[0]), psp);
        // The block record Porte is paired with the BLOCK named porte despite the case difference,
        // and the base point comes from the BLOCK's 10/20/30.
        dxf::Layout* porte = d->block("Porte");
        QVERIFY(porte && porte->block_record && porte->block && porte->endblk);
        QCOMPARE(porte->block_record->handle(), dxf::Handle(0x50));
        QCOMPARE(porte->base_point(), (dxf::Vec3{5, 6, 0}));
        QCOMPARE(porte->entities().size(), std::size_t(1));
        // The ARC's owner is the block record 0x50, not the BLOCK entity 0x51.
        QCOMPARE(porte->entities()[0]->owner(), dxf::Handle(0x50));
        QCOMPARE(d->layout_of(*porte->entities()[0]), porte);

        dxf::Entity* thing = msp.entities()[1];
        QCOMPARE(thing->type(), std::string_view("KORVEL_THING"));
        // An unknown entity keeps its tags: get_str with a subclass name finds the code 1 after
        // the KorvelThing marker, and the 1001 group becomes xdata under KORVEL.
        QCOMPARE(thing->get_str(1, "KorvelThing").value(), std::string_view("garde"));
        QCOMPARE(thing->xdata("KORVEL").size(), std::size_t(1));

        QCOMPARE(d->objects().size(), std::size_t(2));
        // The first DICTIONARY, C, becomes the root with owner 0; the second is owned by C through
        // the 330 that follows its reactor group.
        QCOMPARE(d->rootdict()->handle(), dxf::Handle(0xC));
        QCOMPARE(d->rootdict()->owner(), dxf::Handle(0));
        QCOMPARE(d->objects()[1]->owner(), dxf::Handle(0xC));
        // Only ACDSDATA is kept as an extra section, with its four tags 70, 0, 90 and 1; CLASSES
        // and THUMBNAILIMAGE have fields of their own.
        QCOMPARE(d->extra_sections.size(), std::size_t(1));
        QCOMPARE(d->extra_sections[0].name, std::string("ACDSDATA"));
        QCOMPARE(d->extra_sections[0].tags.size(), std::size_t(4));
        QCOMPARE(d->thumbnail.size(), std::size_t(2));
        QCOMPARE(d->thumbnail[1].text(), std::string_view("01020304"));
        // $HANDSEED 100 is hex, so the next handle starts at 0x100 or later, above every handle
        // read.
        QVERIFY(d->peek_next_handle() >= 0x100);
    }

    void error_places_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint64>("where");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a dxf") << QByteArray("hello\nworld\n") << quint64(1) << "n'est pas un fichier DXF";
        QTest::newRow("text for a real") << QByteArray(file("0|LINE|8|0|10|abc").c_str()) << quint64(10) << "nombre réel attendu";
        QTest::newRow("text for an integer") << QByteArray(file("0|LINE|8|0|62|rouge").c_str()) << quint64(10) << "nombre entier attendu";
        QTest::newRow("bad code") << QByteArray(lines("0|SECTION|2|ENTITIES|0|LINE|8|0|1O|0", "\r\n").c_str()) << quint64(9)
                                  << "code de groupe attendu";
        QTest::newRow("odd number of lines") << QByteArray(lines("0|SECTION|2|ENTITIES|0|LINE|8").c_str()) << quint64(8)
                                             << "valeur manquante";
        QTest::newRow("no section") << QByteArray(lines("999|commentaire|0|EOF").c_str()) << quint64(3) << "aucune section";
        // Binary R12: sentinel (22 bytes), then 1-byte codes; the double of code 10 is cut short.
        QTest::newRow("binary truncated")
            << QByteArray("AutoCAD Binary DXF\r\n\x1a\0" "\0SECTION\0" "\x02" "ENTITIES\0" "\0LINE\0" "\x0a\0\0\0", 22 + 9 + 10 + 6 + 4)
            << quint64(22 + 9 + 10 + 6) << "tronqué";
    }
    void error_places()
    {
        QFETCH(QByteArray, data);
        QFETCH(quint64, where);
        QFETCH(QString, reason);
        try {
            dxf::read_buffer(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
            QFAIL("no error");
        } catch (const dxf::Error& e) {
            QCOMPARE(quint64(e.where()), where);
            QVERIFY2(QString::fromStdString(e.reason()).contains(reason), e.what());
            // binary() reports the format of the failed input, so it must be true only for the
            // binary row.
            QCOMPARE(e.binary(), data.startsWith("AutoCAD Binary"));
        }
    }

    // Large inputs are split ahead of the reader on a second thread: the same drawing, the same
    // error places, and what follows the end marker is never an error.
    void large_inputs_data()
    {
        // Enough lines to pass the size from which the input is split on a second thread.
        constexpr int lines_count = 64 * 1024;
        std::string pad;
        // Each pad entry is six code/value pairs, twelve lines, with x = i + 0.5 so entity 12345
        // can be checked after the split read.
        for (int i = 0; i < lines_count; ++i) pad += "0|LINE|8|0|10|" + std::to_string(i) + ".5|20|2.5|11|3.5|21|4.5|";
        // before counts the four section lines plus the pad, so the following lines start at
        // before + 1: abc is the sixth of them and the missing value of 8 the fourth.
        const quint64 before = 4 + 12 * quint64(lines_count);
        std::string comments;
        // 400000 comment pairs make 800000 lines, past the split size without any entity; the
        // final | is cut, and the error is placed at 800001, just past the last comment line.
        for (int i = 0; i < 400000; ++i) comments += "999|commentaire|";
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint64>("where");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read whole") << QByteArray(file(pad + "0|CIRCLE|8|0|40|2").c_str()) << quint64(0) << QString();
        QTest::newRow("text for a real") << QByteArray(file(pad + "0|LINE|8|0|10|abc").c_str()) << before + 6
                                         << "nombre réel attendu";
        QTest::newRow("odd number of lines")
            << QByteArray(lines("0|SECTION|2|ENTITIES|" + pad + "0|LINE|8").c_str()) << before + 4 << "valeur manquante";
        QTest::newRow("no section, blank lines at the end")
            << QByteArray((lines(comments.substr(0, comments.size() - 1)) + "\n\n").c_str()) << quint64(800001)
            << "aucune section";
        QTest::newRow("junk after the end")
            << QByteArray((file("0|CIRCLE|8|0|40|2") + std::string(3 << 20, 'x')).c_str()) << quint64(0) << QString();
    }
    void large_inputs()
    {
        QFETCH(QByteArray, data);
        QFETCH(quint64, where);
        QFETCH(QString, reason);
        // Every row must take the threaded path, or the check would only cover the single-thread
        // reader.
        QVERIFY(dxf::TokenSource(std::string_view(data.constData(), static_cast<std::size_t>(data.size()))).threaded());
        try {
            auto d = dxf::read_buffer(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
            QVERIFY2(reason.isEmpty(), "no error");
            const auto& entities = d->modelspace().entities();
            QCOMPARE(entities.back()->type(), std::string_view("CIRCLE"));
            // Only the pad rows hold more than one entity: 65536 lines plus the final CIRCLE.
            if (entities.size() > 1) {
                QCOMPARE(entities.size(), std::size_t(64 * 1024 + 1));
                QCOMPARE(entities[12345]->get_point(10)->x, 12345.5);
            }
        } catch (const dxf::Error& e) {
            QVERIFY2(!reason.isEmpty(), e.what());
            QCOMPARE(quint64(e.where()), where);
            QVERIFY2(QString::fromStdString(e.reason()).contains(reason), e.what());
        }
    }

    void read_file_errors()
    {
        // A missing file, a directory and an empty file each throw dxf::Error instead of returning
        // a drawing.
        QVERIFY_THROWS_EXCEPTION(dxf::Error, dxf::read_file("/nonexistent/dessin.dxf"));
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(dxf::Error, dxf::read_file(dir.path().toStdString()));
        const std::string empty = dir.filePath("vide.dxf").toStdString();
        std::ofstream(empty).close();
        QVERIFY_THROWS_EXCEPTION(dxf::Error, dxf::read_file(empty));
    }

    // ezdxf writes the same drawing as ASCII and as binary; both read to the same tags.
    void binary_matches_ascii_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("R12, 1-byte codes") << "R12";
        QTest::newRow("R2000") << "R2000";
        QTest::newRow("R2018") << "R2018";
    }
    void binary_matches_ascii()
    {
        QFETCH(QString, version);
        if (!fixtures::have_ezdxf()) QSKIP("ezdxf n'est pas installé pour /usr/bin/python3");
        QTemporaryDir dir;
        // %1 is the ezdxf version name; the LWPOLYLINE, the ELLIPSE and the layer with plot set to
        // 0 are added only after R12. The xdata mixes text, binary 1004 bytes, a 1071 value above
        // 16 bits and a real, so every tag kind is decoded from binary.
        const QString script = QString(R"(
import ezdxf
doc = ezdxf.new('%1')
doc.header['$MENU'] = 'Hélène'
doc.appids.new('KORVEL')
msp = doc.modelspace()
l = msp.add_line((1.25, -2), (3, 4e10), dxfattribs={'layer': 'Murs', 'color': 3})
l.set_xdata('KORVEL', [(1000, 'été'), (1004, b'\x01\xab\xff'), (1071, 70000), (1040, 0.1)])
msp.add_circle((5, 5), 2.5)
msp.add_text('Château', dxfattribs={'height': 2})
p = msp.add_polyline2d([(0, 0), (1, 0), (1, 1)])
b = doc.blocks.new('PORTE')
b.add_attdef('NUM', (0, 0))
b.add_arc((0, 0), 1, 0, 90)
msp.add_blockref('PORTE', (2, 2)).add_attrib('NUM', '12', (2, 2))
if '%1' != 'R12':
    msp.add_lwpolyline([(0, 0, 0.5), (2, 0), (2, 2)], format='xyb', dxfattribs={'closed': True})
    msp.add_ellipse((0, 0), (3, 0), 0.5)
    doc.layers.add('Calque', color=5).dxf.plot = 0
doc.saveas('a.dxf')
doc.saveas('b.dxf', fmt='bin')
)").arg(version);
        const QString err = fixtures::run_python(script, dir.path());
        // A non-empty result from the script is shown as the failure message.
        QVERIFY2(err.isEmpty(), qPrintable(err));
        auto a = dxf::read_file(dir.filePath("a.dxf").toStdString());
        auto b = dxf::read_file(dir.filePath("b.dxf").toStdString());
        QCOMPARE(a->header().vars().size(), b->header().vars().size());
        QCOMPARE(str(b->header().get_str("$MENU").value()), std::string("Hélène"));
        QCOMPARE(a->entity_count(), b->entity_count());
        QCOMPARE(a->blocks().size(), b->blocks().size());
        const auto& ea = a->modelspace().entities();
        const auto& eb = b->modelspace().entities();
        // Model space holds the line, circle, text, polyline and insert, in that order, plus the
        // LWPOLYLINE and ELLIPSE after R12.
        QCOMPARE(eb.size(), std::size_t(version == "R12" ? 5 : 7));
        QCOMPARE(ea.size(), eb.size());
        for (std::size_t i = 0; i < ea.size(); ++i) {
            // Handles, tags and child counts must match entity by entity, so binary decoding
            // agrees with ASCII for every tag the entities carry.
            QCOMPARE(eb[i]->handle(), ea[i]->handle());
            QCOMPARE(dump(*eb[i]), dump(*ea[i]));
            QCOMPARE(eb[i]->children().size(), ea[i]->children().size());
        }
        // Binary 1004 data must read as upper-case hex text, as in the ASCII file, and 70000 must
        // survive as a full integer.
        QCOMPARE(eb[0]->xdata("KORVEL")[1].text(), std::string_view("01ABFF"));
        QCOMPARE(eb[0]->xdata("KORVEL")[2].integer, std::int64_t(70000));
        QCOMPARE(str(eb[2]->get_str(1).value()), std::string("Château"));
        // The polyline's three vertices and the insert's one ATTRIB are its children.
        QCOMPARE(eb[3]->children().size(), std::size_t(3));
        QCOMPARE(eb[4]->children().size(), std::size_t(1));
        // 290 holds the layer's plot flag, which the script sets to 0.
        if (version != "R12") QCOMPARE(b->layers()->get("Calque")->get_int(290).value(), std::int64_t(0));
    }
};

KORVEL_TEST_APPLESS_MAIN(TestReader)

}  // namespace test_reader

#include "test_reader.moc"
