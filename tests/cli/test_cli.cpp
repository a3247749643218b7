// korvel-dxf as a user runs it: the built program on files written here.
#include "json.h"
#include "support_process.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <string>
#include <utility>
#include <vector>

namespace test_cli {

using cli::test::korvel_dxf;
using cli::test::Run;

namespace {

// Group code / value pairs as DXF text.
class Dxf {
public:
    // Appends one group, the code line then the value line, and returns the builder so groups
    // chain as d(0, "SECTION")(2, "HEADER").
    Dxf& operator()(int code, const std::string& value)
    {
        text += std::to_string(code) + "\n" + value + "\n";
        return *this;
    }
    Dxf& operator()(int code, int value) { return (*this)(code, std::to_string(value)); }
    // std::to_string writes six decimals, so 0.9 becomes 0.900000.
    Dxf& operator()(int code, double value) { return (*this)(code, std::to_string(value)); }
    std::string text;
};

// Names with accents, a quote and a backslash (escaped in JSON), and a tab, which
// convert_round_trip leaves out of its comparison; listed in table order.
const std::vector<std::string> plan_layers{"0", "Murs", "Électricité", "Cote \"A\"\\B", "Plan\tB"};

// An R2018 drawing with handles and owners: five layers (UTF-8, quotes, a backslash and a tab in
// their names), the block PORTE, and 3 LINE, 2 CIRCLE, 1 INSERT (of `insert_of`) and 1 TEXT in
// model space.
std::string plan_r2018(const std::string& insert_of = "PORTE")
{
    Dxf d;
    // $HANDSEED FF lies above every handle given below: layers from 10, blocks from 30 and
    // entities from 40, all hexadecimal.
    d(0, "SECTION")(2, "HEADER")(9, "$ACADVER")(1, "AC1032")(9, "$INSUNITS")(70, 6)(9, "$HANDSEED")(5, "FF");
    d(0, "ENDSEC");
    d(0, "SECTION")(2, "TABLES")(0, "TABLE")(2, "LAYER")(5, "2")(330, "0")(100, "AcDbSymbolTable");
    d(70, int(plan_layers.size()));
    // Layer handles 10 to 14, in uppercase hexadecimal, each owned by the table handle 2.
    int h = 0x10;
    for (const auto& name : plan_layers) {
        d(0, "LAYER")(5, QString::number(h++, 16).toUpper().toStdString())(330, "2")(100, "AcDbSymbolTableRecord");
        d(100, "AcDbLayerTableRecord")(2, name)(70, 0)(62, 7)(6, "Continuous");
    }
    d(0, "ENDTAB")(0, "TABLE")(2, "BLOCK_RECORD")(5, "3")(330, "0")(100, "AcDbSymbolTable")(70, 3);
    const std::vector<std::pair<std::string, std::string>> records{
        {"20", "*Model_Space"}, {"21", "*Paper_Space"}, {"22", "PORTE"}};
    // Block records 20, 21 and 22; 20 is model space, the owner of every entity in ENTITIES.
    for (const auto& [handle, name] : records) {
        d(0, "BLOCK_RECORD")(5, handle)(330, "3")(100, "AcDbSymbolTableRecord")(100, "AcDbBlockTableRecord");
        d(2, name);
    }
    d(0, "ENDTAB")(0, "ENDSEC")(0, "SECTION")(2, "BLOCKS");
    // Each BLOCK and its ENDBLK take two consecutive handles, 30 to 35.
    int bh = 0x30;
    for (const auto& [record, name] : records) {
        d(0, "BLOCK")(5, QString::number(bh++, 16).toUpper().toStdString())(330, record)(100, "AcDbEntity")(8, "0");
        d(100, "AcDbBlockBegin")(2, name)(70, 0)(10, 0.0)(20, 0.0)(30, 0.0)(3, name)(1, "");
        if (name == "PORTE") {
            d(0, "LINE")(5, "3A")(330, record)(100, "AcDbEntity")(8, "0")(100, "AcDbLine");
            d(10, 0.0)(20, 0.0)(30, 0.0)(11, 0.9)(21, 0.0)(31, 0.0);
        }
        d(0, "ENDBLK")(5, QString::number(bh++, 16).toUpper().toStdString())(330, record)(100, "AcDbEntity");
        d(8, "0")(100, "AcDbBlockEnd");
    }
    d(0, "ENDSEC")(0, "SECTION")(2, "ENTITIES");
    int eh = 0x40;
    // Writes the groups every entity shares, with the next handle, and returns the builder for the
    // type's own groups.
    auto entity = [&](const std::string& type, const std::string& layer) -> Dxf& {
        d(0, type)(5, QString::number(eh++, 16).toUpper().toStdString())(330, "20")(100, "AcDbEntity")(8, layer);
        return d;
    };
    for (int i = 0; i < 3; ++i)
        entity("LINE", "Murs")(100, "AcDbLine")(10, i * 10.0)(20, 0.0)(30, 0.0)(11, i * 10.0 + 5)(21, 5.0)(31, 0.0);
    for (int i = 0; i < 2; ++i)
        entity("CIRCLE", "Électricité")(100, "AcDbCircle")(10, double(i))(20, double(i))(30, 0.0)(40, 2.5);
    // With insert_of other than PORTE, the reference names a block that does not exist, as
    // audit_reports_errors needs.
    entity("INSERT", "0")(100, "AcDbBlockReference")(2, insert_of)(10, 4.0)(20, 4.0)(30, 0.0);
    entity("TEXT", plan_layers[3])(100, "AcDbText")(10, 0.0)(20, 0.0)(30, 0.0)(40, 2.5)(1, "Salon")(100, "AcDbText");
    // An OBJECTS section holding one dictionary.
    d(0, "ENDSEC")(0, "SECTION")(2, "OBJECTS")(0, "DICTIONARY")(5, "C")(330, "0")(100, "AcDbDictionary");
    d(0, "ENDSEC")(0, "EOF");
    return d.text;
}

// An R12 drawing without handles or $INSUNITS, its two spaces kept as blocks $MODEL_SPACE and
// $PAPER_SPACE as later programs write R12: 2 LINE, 1 INSERT and a POLYLINE of three VERTEX.
std::string plan_r12()
{
    Dxf d;
    // AC1009 with no $INSUNITS, so info reports units as null.
    d(0, "SECTION")(2, "HEADER")(9, "$ACADVER")(1, "AC1009")(0, "ENDSEC");
    d(0, "SECTION")(2, "TABLES")(0, "TABLE")(2, "LAYER")(70, 2);
    d(0, "LAYER")(2, "0")(70, 0)(62, 7)(6, "CONTINUOUS");
    d(0, "LAYER")(2, "Murs")(70, 0)(62, 1)(6, "CONTINUOUS");
    d(0, "ENDTAB")(0, "ENDSEC");
    d(0, "SECTION")(2, "BLOCKS");
    // Both spaces are empty blocks; info_json expects them among layouts, not blocks.
    for (const char* space : {"$MODEL_SPACE", "$PAPER_SPACE"})
        d(0, "BLOCK")(8, "0")(2, space)(70, 0)(10, 0.0)(20, 0.0)(30, 0.0)(3, space)(0, "ENDBLK")(8, "0");
    d(0, "BLOCK")(8, "0")(2, "BLOC1")(70, 0)(10, 0.0)(20, 0.0)(30, 0.0)(3, "BLOC1");
    d(0, "CIRCLE")(8, "0")(10, 0.0)(20, 0.0)(30, 0.0)(40, 1.0);
    d(0, "ENDBLK")(8, "0")(0, "ENDSEC");
    d(0, "SECTION")(2, "ENTITIES");
    d(0, "LINE")(8, "Murs")(10, 0.0)(20, 0.0)(30, 0.0)(11, 10.0)(21, 0.0)(31, 0.0);
    d(0, "LINE")(8, "Murs")(10, 10.0)(20, 0.0)(30, 0.0)(11, 10.0)(21, 10.0)(31, 0.0);
    d(0, "INSERT")(8, "0")(2, "BLOC1")(10, 5.0)(20, 5.0)(30, 0.0);
    // Group 66 announces the VERTEX entities that follow up to SEQEND, and 70 = 1 marks the
    // polyline closed. The vertices are (0, 0), (1, 1) and (2, 4).
    d(0, "POLYLINE")(8, "Murs")(66, 1)(10, 0.0)(20, 0.0)(30, 0.0)(70, 1);
    for (int i = 0; i < 3; ++i) d(0, "VERTEX")(8, "Murs")(10, double(i))(20, double(i * i))(30, 0.0);
    d(0, "SEQEND")(8, "Murs")(0, "ENDSEC")(0, "EOF");
    return d.text;
}

// An empty object on bad JSON, so the comparisons that follow fail after a warning instead of
// stopping the run.
QJsonObject parse_json(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning() << "JSON invalide :" << error.errorString() << text;
        return {};
    }
    return doc.object();
}

// A value that is not an array gives an empty list.
QStringList strings(const QJsonValue& v)
{
    QStringList r;
    for (const QJsonValue& x : v.toArray()) r << x.toString();
    return r;
}

QStringList qstrings(const std::vector<std::string>& v)
{
    QStringList r;
    for (const auto& s : v) r << QString::fromStdString(s);
    return r;
}

}  // namespace

class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Every file of the test lives in one temporary directory, removed with the test object.
    QString path(const QString& name) const { return dir.filePath(name); }
    // QVERIFY here returns from write() only; the failure is still recorded for the running test.
    void write(const QString& name, const std::string& content) const
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.data(), qint64(content.size()));
    }
    // Runs info --json on a file. When the run fails, a warning shows its code and error output,
    // and the result is an empty object.
    QJsonObject info(const QString& file)
    {
        const Run r = korvel_dxf({"info", "--json", file});
        if (r.crashed || r.code != 0) qWarning() << "info" << file << r.code << r.err;
        return r.code == 0 ? parse_json(r.out) : QJsonObject();
    }

private slots:
    void initTestCase()
    {
        // Every test runs the built program, so a missing binary fails the whole run here.
        QVERIFY(dir.isValid());
        QVERIFY(QFile::exists(QStringLiteral(KORVEL_BINARY_DIR "/src/cli/korvel-dxf")));
        write("plan.dxf", plan_r2018());
        write("r12.dxf", plan_r12());
    }

    void json_strings_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain") << QByteArray("Murs") << QByteArray("\"Murs\"");
        QTest::newRow("quote, backslash") << QByteArray("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("short escapes") << QByteArray("\n\r\t\b\f") << QByteArray("\"\\n\\r\\t\\b\\f\"");
        QTest::newRow("other controls") << QByteArray("\x01\x1f", 2) << QByteArray("\"\\u0001\\u001f\"");
        QTest::newRow("nul") << QByteArray("a\0b", 3) << QByteArray("\"a\\u0000b\"");
        QTest::newRow("utf-8 kept") << QByteArray("Électricité €𝄞") << QByteArray("\"Électricité €𝄞\"");
        // Each invalid byte gives one replacement sequence: one for the lone Latin-1 byte, two for
        // the truncated and overlong pairs, three for the encoded surrogate.
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9") << QByteArray("\"caf\xef\xbf\xbd\"");
        QTest::newRow("truncated sequence") << QByteArray("\xe2\x82") << QByteArray("\"\xef\xbf\xbd\xef\xbf\xbd\"");
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QByteArray("\"\xef\xbf\xbd\xef\xbf\xbd\"");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80")
                                   << QByteArray("\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"");
    }
    void json_strings()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QByteArray, json);
        // The explicit length passes every byte, including the embedded NUL of the nul row.
        const std::string s = cli::json_string(std::string_view(raw.constData(), std::size_t(raw.size())));
        QCOMPARE(QByteArray::fromStdString(s), json);
        // Whatever the bytes, the result parses back as a JSON string.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + QByteArray::fromStdString(s) + "]");
        // The string is wrapped in brackets, since QJsonDocument parses only an array or an object
        // at the top.
        QVERIFY(doc.isArray());
    }

    void info_json_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QJsonValue>("units");
        QTest::addColumn<QStringList>("layers");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QVariantMap>("types");
        // The counts follow plan_r2018: 3 LINE, 2 CIRCLE, 1 INSERT and 1 TEXT. For R12, the
        // POLYLINE counts once, with no VERTEX entry.
        QTest::newRow("R2018") << "plan.dxf"
                               << "AC1032" << QJsonValue(6) << qstrings(plan_layers) << QStringList{"PORTE"}
                               << QVariantMap{{"LINE", 3}, {"CIRCLE", 2}, {"INSERT", 1}, {"TEXT", 1}};
        // The R12 file's $MODEL_SPACE and $PAPER_SPACE are its layouts, not blocks.
        QTest::newRow("R12") << "r12.dxf"
                             << "AC1009" << QJsonValue(QJsonValue::Null) << QStringList{"0", "Murs"}
                             << QStringList{"BLOC1"} << QVariantMap{{"LINE", 2}, {"INSERT", 1}, {"POLYLINE", 1}};
    }
    void info_json()
    {
        QFETCH(QString, file);
        QFETCH(QString, version);
        QFETCH(QJsonValue, units);
        QFETCH(QStringList, layers);
        QFETCH(QStringList, blocks);
        QFETCH(QVariantMap, types);
        // An empty object from a failed run makes every comparison below fail.
        const QJsonObject o = info(path(file));
        QCOMPARE(o.value("version").toString(), version);
        // 6 for the R2018 plan's $INSUNITS; JSON null for R12, which has none.
        QCOMPARE(o.value("units"), units);
        QStringList got = strings(o.value("layers"));
        // A reader may add the layers a drawing needs (such as Defpoints); the file's own come first.
        QCOMPARE(got.mid(0, layers.size()), layers);
        QCOMPARE(strings(o.value("blocks")), blocks);
        QStringList layouts = strings(o.value("layouts"));
        layouts.sort();
        // Sorted, since the order of layouts is not checked; R12's $MODEL_SPACE and $PAPER_SPACE
        // must come out under the same two names as the R2018 file's.
        QCOMPARE(layouts, (QStringList{"*Model_Space", "*Paper_Space"}));
        const QJsonObject msp = o.value("modelspace").toObject();
        QCOMPARE(msp.value("types").toObject().toVariantMap(), types);
        int total = 0;
        for (const QVariant& n : types) total += n.toInt();
        // The count is the sum of the per-type counts: 7 for the R2018 plan, 4 for R12.
        QCOMPARE(msp.value("count").toInt(), total);
    }

    void info_text()
    {
        // The text form of the same report: the version with its release name, the units in words
        // (mètres for $INSUNITS 6), a layer name with accents, and a row of the type table.
        const Run r = korvel_dxf({"info", path("plan.dxf")});
        QVERIFY(!r.crashed);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("AC1032 (R2018)"), qPrintable(r.out));
        QVERIFY2(r.out.contains("mètres"), qPrintable(r.out));
        QVERIFY2(r.out.contains("Électricité"), qPrintable(r.out));
        // A type name, spaces, then its count ending the line.
        QVERIFY2(r.out.contains(QRegularExpression("CIRCLE +2\n")), qPrintable(r.out));
    }

    void unreadable_files_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("where");
        // The content is used only where a file is written. `where` is a part of the message to
        // find, and it is empty where none is checked.
        QTest::newRow("missing") << "absent.dxf" << QByteArray() << QString();
        QTest::newRow("directory") << "un-dossier" << QByteArray() << QString();
        QTest::newRow("empty") << "vide.dxf" << QByteArray("") << QString();
        QTest::newRow("not dxf") << "texte.dxf" << QByteArray("Ceci n'est pas un dessin.\n") << QString();
        QTest::newRow("bad group code") << "code.dxf" << QByteArray("0\nSECTION\n2\nENTITIES\nabc\nLINE\n")
                                        << QString("ligne 5");
        QTest::newRow("binary junk") << "junk.dxf" << QByteArray("\x00\xff\x13\x37garbage\x00\x01", 13) << QString();
    }
    void unreadable_files()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, where);
        // The directory is made at run time under the row's name; absent.dxf is never written.
        if (file == "un-dossier") QVERIFY(QDir(dir.path()).mkpath(file));
        else if (file != "absent.dxf") write(file, content.toStdString());
        // Every command that reads an input gets the same checks.
        for (const QStringList& args : {QStringList{"info", path(file)}, QStringList{"info", "--json", path(file)},
                                        QStringList{"audit", path(file)},
                                        QStringList{"convert", path(file), path("sortie.dxf")}}) {
            const Run r = korvel_dxf(args);
            QVERIFY2(!r.crashed, qPrintable(args.join(' ')));
            // Exit 1 for a file that cannot be read, unlike the 2 of usage errors; stdout stays
            // empty and stderr holds exactly one non-empty line naming the file.
            QCOMPARE(r.code, 1);
            QVERIFY(r.out.isEmpty());
            const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].startsWith("korvel-dxf : impossible de lire"), qPrintable(lines[0]));
            QVERIFY2(lines[0].contains(file), qPrintable(lines[0]));
            if (!where.isEmpty()) QVERIFY2(lines[0].contains(where), qPrintable(lines[0]));
            // A convert whose input fails must not create its output.
            QVERIFY(!QFile::exists(path("sortie.dxf")));
        }
    }

    void usage_errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString plan = path("plan.dxf"), out = path("usage-out.dxf");
        // Each message is a part of the error text to find.
        QTest::newRow("nothing") << QStringList{} << "commande manquante";
        QTest::newRow("unknown command") << QStringList{"lire", plan} << "commande inconnue";
        QTest::newRow("info without file") << QStringList{"info"} << "info attend";
        QTest::newRow("info, two files") << QStringList{"info", plan, plan} << "info attend";
        QTest::newRow("unknown option") << QStringList{"info", "--xml", plan} << "option inconnue";
        QTest::newRow("json with a value") << QStringList{"info", "--json=oui", plan} << "ne prend pas";
        QTest::newRow("convert, one file") << QStringList{"convert", plan} << "convert attend";
        // After convert, --version is the older spelling of --dxf-version, so without a value it
        // asks for one. As the first argument (last row) it is the program's version, which takes
        // nothing more.
        QTest::newRow("version without value") << QStringList{"convert", plan, out, "--version"} << "attend une valeur";
        QTest::newRow("unknown version") << QStringList{"convert", plan, out, "--version", "R99"} << "version inconnue";
        // The message names the refused version.
        QTest::newRow("version too old") << QStringList{"convert", plan, out, "--version", "R10"} << "R10";
        QTest::newRow("audit, no file") << QStringList{"audit"} << "audit attend";
        QTest::newRow("dxf version without value") << QStringList{"convert", plan, out, "--dxf-version"} << "attend une valeur";
        QTest::newRow("unknown dxf version") << QStringList{"convert", plan, out, "--dxf-version=R99"} << "version inconnue";
        QTest::newRow("program version with more") << QStringList{"--version", "info"} << "--version";
    }
    void usage_errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = korvel_dxf(args);
        QVERIFY(!r.crashed);
        // Exit 2, nothing on stdout, and no output file even where the arguments name one.
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFile::exists(path("usage-out.dxf")));
    }

    // The help of the program, or of one command wherever its options are; the version.
    void help_and_version_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("not_shown");
        const QStringList commands{"korvel-dxf info", "korvel-dxf convert", "korvel-dxf audit"};
        // The program's help lists every command's usage and both version options.
        QTest::newRow("--help") << QStringList{"--help"} << commands + QStringList{"--version", "--dxf-version"}
                                << QStringList{};
        QTest::newRow("info --help") << QStringList{"info", "--help"} << QStringList{"korvel-dxf info [--json]"}
                                     << QStringList{"korvel-dxf convert", "korvel-dxf audit"};
        // --help after positional arguments still shows the convert help rather than an error
        // about a.dxf, which does not exist.
        QTest::newRow("convert ... --help") << QStringList{"convert", "a.dxf", "--help"}
                                            << QStringList{"korvel-dxf convert", "--dxf-version", "--version"}
                                            << QStringList{"korvel-dxf info", "korvel-dxf audit"};
        QTest::newRow("audit -h") << QStringList{"audit", "-h"} << QStringList{"korvel-dxf audit"}
                                  << QStringList{"korvel-dxf info", "korvel-dxf convert"};
        // The version line is the program name, the build's KORVEL_VERSION and a newline, without
        // the usage text.
        QTest::newRow("--version") << QStringList{"--version"} << QStringList{"korvel-dxf " KORVEL_VERSION "\n"}
                                   << QStringList{"Utilisation"};
    }
    void help_and_version()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, not_shown);
        const Run r = korvel_dxf(args);
        QVERIFY(!r.crashed);
        QCOMPARE(r.code, 0);
        // Help and version go to stdout with exit 0 and nothing on stderr.
        QVERIFY(r.err.isEmpty());
        for (const QString& text : shown) QVERIFY2(r.out.contains(text), qPrintable(text + " ?\n" + r.out));
        for (const QString& text : not_shown) QVERIFY2(!r.out.contains(text), qPrintable(text + " !\n" + r.out));
    }

    void convert_round_trip_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("version");
        // Without an option, the source keeps its own version.
        QTest::newRow("own version") << "plan.dxf" << QStringList{} << "AC1032";
        // Each release name, with the $ACADVER code the output must carry.
        for (const auto& [name, code] : std::vector<std::pair<const char*, const char*>>{
                 {"R2000", "AC1015"}, {"R2004", "AC1018"}, {"R2007", "AC1021"}, {"R2010", "AC1024"},
                 {"R2013", "AC1027"}, {"R2018", "AC1032"}})
            QTest::newRow(name) << "plan.dxf" << QStringList{"--dxf-version", name} << code;
        // Release names are taken in lower case, with = as well as with a separate value.
        QTest::newRow("lower-case name") << "plan.dxf" << QStringList{"--dxf-version=r2004"} << "AC1018";
        QTest::newRow("R12 to R2000") << "r12.dxf" << QStringList{"--dxf-version", "R2000"} << "AC1015";
        // The first spelling of the option.
        QTest::newRow("--version, as before") << "plan.dxf" << QStringList{"--version", "R2010"} << "AC1024";
        QTest::newRow("--version=, as before") << "plan.dxf" << QStringList{"--version=r2004"} << "AC1018";
    }
    void convert_round_trip()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, options);
        QFETCH(QString, version);
        // One output per row, named after its data tag with spaces turned to underscores, such as
        // converti-own_version.dxf.
        const QString out = path("converti-" + QString(QTest::currentDataTag()).replace(' ', '_') + ".dxf");
        const Run r = korvel_dxf(QStringList{"convert", path(source), out} + options);
        QVERIFY(!r.crashed);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // Both reports come from the program's own info, so source and output are read by the same
        // code.
        const QJsonObject before = info(path(source)), after = info(out);
        QVERIFY(!after.isEmpty());
        QCOMPARE(after.value("version").toString(), version);
        // A name holding a control character is written in caret notation ("^I"), which the reader
        // keeps as it is: such names are left out until it decodes them.
        const auto printable = [](QStringList names) {
            names.removeIf([](const QString& n) { return n.contains(QRegularExpression("[\\x00-\\x1f]|\\^")); });
            return names;
        };
        const QStringList layers_before = printable(strings(before.value("layers")));
        QCOMPARE(printable(strings(after.value("layers"))).mid(0, layers_before.size()), layers_before);
        // The plan keeps four printable layer names, so the prefix comparison above is not
        // vacuous.
        QVERIFY(layers_before.size() >= 2);
        QCOMPARE(strings(after.value("blocks")), strings(before.value("blocks")));
        QCOMPARE(after.value("units"), before.value("units"));
        // The whole modelspace object, types and count, must be unchanged.
        QCOMPARE(after.value("modelspace"), before.value("modelspace"));
        // What the library writes passes its own audit.
        const Run audit = korvel_dxf({"audit", out});
        // Exit 0 and no line containing erreur; warnings are allowed.
        QCOMPARE(audit.code, 0);
        QVERIFY2(!audit.out.contains("erreur"), qPrintable(audit.out));
    }

    // R12 has no place for units, and the plan's newer types are converted, so only the version
    // and the R12 file's own content are compared.
    void convert_to_r12()
    {
        // The first forces R12 on the R2018 plan; the second converts r12.dxf with no option, so
        // it keeps AC1009.
        for (const auto& args : {QStringList{"convert", path("plan.dxf"), path("plan-r12.dxf"), "--dxf-version", "R12"},
                                 QStringList{"convert", path("r12.dxf"), path("r12-again.dxf")}}) {
            const Run r = korvel_dxf(args);
            QVERIFY(!r.crashed);
            QCOMPARE(r.code, 0);
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
            // args[2] is each command's output path.
            QCOMPARE(info(args[2]).value("version").toString(), QString("AC1009"));
        }
        // Only the R12 round trip is compared entity by entity.
        QCOMPARE(info(path("r12-again.dxf")).value("modelspace"), info(path("r12.dxf")).value("modelspace"));
    }

    void audit_reports_errors()
    {
        // The plan whose INSERT names FANTOME, a block the file lacks.
        write("fantome.dxf", plan_r2018("FANTOME"));
        const Run r = korvel_dxf({"audit", path("fantome.dxf")});
        QVERIFY(!r.crashed);
        // An audit with errors exits 1. Every stdout line is an error or a warning, one error
        // names FANTOME, and the summary goes to stderr.
        QCOMPARE(r.code, 1);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines)
            QVERIFY2(line.startsWith("erreur : ") || line.startsWith("avertissement : "), qPrintable(line));
        // MultilineOption makes ^ match at the start of each line.
        QVERIFY2(r.out.contains(QRegularExpression("^erreur : .*FANTOME", QRegularExpression::MultilineOption)),
                 qPrintable(r.out));
        QVERIFY2(r.err.contains("erreur(s)"), qPrintable(r.err));
        // The same drawing with the block it inserts has no error.
        const Run clean = korvel_dxf({"audit", path("plan.dxf")});
        QCOMPARE(clean.code, 0);
        QVERIFY2(!clean.out.contains("erreur"), qPrintable(clean.out));
    }

    void convert_keeps_target_when_it_cannot_write()
    {
        const QString target = path("ne-pas-ecraser.dxf");
        // An existing file as target, to check that a failed convert leaves it untouched.
        write("ne-pas-ecraser.dxf", "contenu précédent");
        const QString blocked = path("dossier-cible");
        QVERIFY(QDir(dir.path()).mkpath("dossier-cible"));
        // A directory as output cannot be written over.
        Run r = korvel_dxf({"convert", path("plan.dxf"), blocked});
        QVERIFY(!r.crashed);
        // Exit 1 with the write message when the output path is a directory.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith("korvel-dxf : impossible d'écrire"), qPrintable(r.err));
        // A failed read leaves an existing output as it was.
        r = korvel_dxf({"convert", path("absent.dxf"), target});
        // The input is missing, so the read fails before any write and the earlier content stays.
        QCOMPARE(r.code, 1);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QString("contenu précédent"));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestCli)

}  // namespace test_cli

#include "test_cli.moc"
