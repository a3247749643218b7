/*
 * Tests the DXF writer through its text output. lines_of splits the written text into group code
 * and value pairs, and object_tags and value_after pick out one object by handle or one header
 * variable by name. The tests cover tag order and padded codes, round trips of numbers, text
 * encoding by version, refused versions and failing streams. They also cover file replacement that
 * keeps permissions, follows or refuses symbolic links and leaves the old file on any failure, and
 * check that writing leaves the drawing untouched and that progress is reported.
 */
#include "dxf/fixtures.h"
#include "dxf/snapshot.h"
#include "dxf/encoding.h"
#include "dxf/entities.h"
#include "dxf/r12.h"
#include "dxf/reader.h"
#include "dxf/structure.h"
#include "dxf/writer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <algorithm>
#include <csignal>
#include <charconv>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_writer {

using namespace dxf;

namespace {

// One group: the code line and the value line that follows it.
struct Line {
    std::string code;   // as written, with its alignment
    // The value line exactly as written, not trimmed or parsed.
    std::string value;
};

// Reads lines two at a time; an odd last line with no value is dropped.
std::vector<Line> lines_of(const std::string& text)
{
    std::vector<Line> out;
    std::istringstream in(text);
    std::string c, v;
    while (std::getline(in, c) && std::getline(in, v)) out.push_back({c, v});
    return out;
}

// The tags of the object with handle `h` (from its "0 TYPE" up to the next 0).
std::vector<Line> object_tags(const std::vector<Line>& all, Handle h)
{
    // Objects are found by the text form of their handle, as the writer prints it.
    const std::string hs = handle_to_string(h);
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        // A match is a "  0" type line whose next pair carries the handle, in group 5 for most
        // objects or 105 for dimension styles.
        if (all[i].code != "  0" || (all[i + 1].code != "  5" && all[i + 1].code != "105") || all[i + 1].value != hs)
            continue;
        std::size_t j = i + 1;
        while (j < all.size() && all[j].code != "  0") ++j;
        return {all.begin() + static_cast<std::ptrdiff_t>(i), all.begin() + static_cast<std::ptrdiff_t>(j)};
    }
    // Empty when no object has that handle, so callers that index the result need the object to
    // exist.
    return {};
}

// Header variables are written as a "  9" pair naming the variable, followed by the pair holding
// its value.
std::string value_after(const std::vector<Line>& all, const std::string& var)
{
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i].code == "  9" && all[i].value == var) return all[i + 1].value;
    // Empty when the variable is not written.
    return {};
}

std::string read_file(const QString& path)
{
    // Binary, so the bytes compare exactly with write_string; a file that cannot be opened reads
    // as an empty string.
    std::ifstream f(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void write_file(const QString& path, const std::string& s)
{
    // Truncates any existing file, so each call sets the whole content.
    std::ofstream f(path.toStdString(), std::ios::binary);
    f << s;
}

// R12: tables without handles, a layer used but not defined, a block, a polyline with vertices.
const std::string r12_file = fixtures::lines(
    "0|SECTION|2|HEADER|9|$ACADVER|1|AC1009|9|$EXTMIN|10|0|20|0|30|0|0|ENDSEC|"
    "0|SECTION|2|TABLES|0|TABLE|2|LAYER|70|1|0|LAYER|2|MURS|70|0|62|1|6|CONTINUOUS|0|ENDTAB|0|ENDSEC|"
    "0|SECTION|2|BLOCKS|0|BLOCK|8|0|2|PORTE|70|0|10|0|20|0|30|0|3|PORTE|"
    "0|LINE|8|0|10|0|20|0|30|0|11|1|21|0|31|0|0|ENDBLK|8|0|0|ENDSEC|"
    "0|SECTION|2|ENTITIES|0|LINE|8|MURS|10|0|20|0|30|0|11|5|21|0|31|0|"
    "0|POLYLINE|8|RESEAUX|66|1|10|0|20|0|30|0|70|1|0|VERTEX|8|RESEAUX|10|0|20|0|30|0|"
    "0|VERTEX|8|RESEAUX|10|1|20|1|30|0|0|SEQEND|8|RESEAUX|"
    "0|INSERT|8|0|2|PORTE|10|2|20|2|30|0|0|TEXT|8|0|10|0|20|0|30|0|40|2.5|1|Entrée|0|ENDSEC|0|EOF");

// R2000 by its header, but no tables, handles or subclass markers.
const std::string bare_r2000_file = fixtures::file("0|LINE|8|MURS|10|0|20|0|30|0|11|5|21|0|31|0|"
                                                   "0|CIRCLE|8|0|10|1|20|1|30|0|40|2",
                                                   "9|$ACADVER|1|AC1015");

}  // namespace

class TestWriter : public QObject {
    Q_OBJECT
private slots:
    void tags_are_aligned_and_numbers_round_trip()
    {
        auto d = new_drawing(R2018);
        Entity* e = d->new_entity("LINE");
        // These values test exact round trips: a repeating fraction, a large and a denormal
        // magnitude, and negative zero, whose sign must survive.
        const double values[] = {1.0, 0.1, -2.5, 1e6 / 3, 1e20, 5e-324, -0.0};
        // The reactor group comes first and no handle or owner is given, so the writer must insert
        // group 5 after the type and the owner 330 after the leading 102 group.
        e->tags() = {Tag::make_str(102, "{ACAD_REACTORS"), Tag::make_str(330, "1"), Tag::make_str(102, "}"),
                     Tag::make_str(100, "AcDbEntity"), Tag::make_str(8, "0"), Tag::make_int(370, -3),
                     Tag::make_str(100, "AcDbLine"), Tag::make_int(1071, 123456789012)};
        for (double v : values) e->tags().push_back(Tag::make_real(40, v));
        d->modelspace().attach(e);
        const auto all = lines_of(write_string(*d));
        const auto t = object_tags(all, e->handle());
        QVERIFY(t.size() > 10);
        // Type, handle, leading 102 group, owner, then the rest.
        const std::vector<std::string> codes{"  0", "  5", "102", "330", "102", "330", "100", "  8", "370", "100", "1071"};
        for (std::size_t i = 0; i < codes.size(); ++i) QCOMPARE(t[i].code, codes[i]);
        // The inserted owner is the model space block record; the 330 inside the reactor group
        // stays as given.
        QCOMPARE(t[5].value, handle_to_string(d->modelspace().block_record->handle()));
        QCOMPARE(t[8].value, std::string("-3"));
        QCOMPARE(t[10].value, std::string("123456789012"));
        // The reals follow the eleven fixed codes, from index 11 on.
        for (std::size_t i = 0; i < std::size(values); ++i) {
            const std::string& s = t[11 + i].value;
            double back = 0;
            std::from_chars(s.data(), s.data() + s.size(), back);
            QCOMPARE(back, values[i]);
            // Equality alone cannot tell -0.0 from 0.0, so the sign bit is compared too.
            QCOMPARE(std::signbit(back), std::signbit(values[i]));
            // Each real carries a point or an exponent, so it never reads as an integer.
            QVERIFY2(s.find_first_of(".e") != std::string::npos, s.c_str());
        }
        // Integral values keep ".0", and 0.1 is written in its shortest form rather than with
        // every digit.
        QCOMPARE(t[11].value, std::string("1.0"));
        QCOMPARE(t[12].value, std::string("0.1"));
        // Dimension styles carry their handle in 105; the output ends with EOF and a line feed.
        Entity* standard = d->table("DIMSTYLE")->get("Standard");
        QCOMPARE(object_tags(all, standard->handle())[1].code, std::string("105"));
        QCOMPARE(all.back().value, std::string("EOF"));
    }

    // The header follows the drawing's current version and its handle counter.
    void header_follows_the_drawing()
    {
        auto d = new_drawing(R2000);
        d->set_version(R2010);
        Entity* e = d->new_entity("POINT");
        e->tags() = {Tag::make_str(100, "AcDbEntity"), Tag::make_str(8, "0"), Tag::make_str(100, "AcDbPoint"),
                     Tag::make_real(10, 0), Tag::make_real(20, 0), Tag::make_real(30, 0)};
        d->modelspace().attach(e);
        for (int i = 0; i < 300; ++i) d->new_entity("XRECORD");   // handles in use above the entity's
        const auto all = lines_of(write_string(*d));
        QCOMPARE(all[1].value, std::string("HEADER"));
        QCOMPARE(all[2].value, std::string("$ACADVER"));
        QCOMPARE(all[3].value, std::string(R2010));
        // The 300 records take handles after the POINT's, so the written $HANDSEED must lie above
        // all of them.
        QVERIFY(handle_from_string(value_after(all, "$HANDSEED")) > e->handle() + 300);
    }

    // From AC1021 on, text is written in UTF-8; earlier versions get the ANSI_1252 code page.
    void text_encoding_by_version_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("R2000") << QString("AC1015") << false;
        QTest::newRow("R2004") << QString("AC1018") << false;
        QTest::newRow("R2007") << QString("AC1021") << true;
        QTest::newRow("R2018") << QString("AC1032") << true;
    }
    void text_encoding_by_version()
    {
        QFETCH(QString, version);
        QFETCH(bool, utf8);
        auto d = new_drawing(version.toStdString());
        // The text mixes accented letters with a character outside that code page.
        const std::string text = "Façade côté \xE2\x82\xAC";
        Entity* e = d->new_entity("TEXT");
        e->tags() = {Tag::make_str(100, "AcDbEntity"), Tag::make_str(8, "0"), Tag::make_str(100, "AcDbText"),
                     Tag::make_str(1, d->intern(text)), Tag::make_str(3, "ligne 1\nligne 2 ^"),
                     Tag::make_str(100, "AcDbText")};
        d->modelspace().attach(e);
        const auto t = object_tags(lines_of(write_string(*d)), e->handle());
        auto value = [&](const char* code) {
            for (const Line& l : t)
                if (l.code == code) return l.value;
            return std::string();
        };
        // For older versions, the expected bytes come from encode_text with the same code page.
        QCOMPARE(value("  1"), utf8 ? text : encode_text(text, "ANSI_1252"));
        // A line feed becomes ^J, and a lone caret gets a space after it so that it is not read as
        // a caret escape.
        QCOMPARE(value("  3"), std::string("ligne 1^Jligne 2 ^ "));   // a value never spans lines
    }

    void other_versions_are_refused()
    {
        // R12, another older version, a newer one and an empty version are all refused.
        for (auto v : {"AC1009", "AC1014", "AC1033", ""}) {
            auto d = new_drawing(R2018);
            d->set_version(v);
            std::ostringstream out;
            QVERIFY_THROWS_EXCEPTION(Error, write(*d, out));
            // The check comes before any output: the stream stays empty.
            QVERIFY(out.str().empty());
            QVERIFY_THROWS_EXCEPTION(Error, write_string(*d));
        }
    }

    void stream_failure_throws()
    {
        auto d = new_drawing(R2018);
        std::ostringstream out;
        // A stream already in a failed state makes write throw instead of returning as if it had
        // written.
        out.setstate(std::ios::badbit);
        QVERIFY_THROWS_EXCEPTION(Error, write(*d, out));
    }

    void save_replaces_the_file_and_keeps_its_permissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("plan.dxf");
        // An existing file with chosen permissions, which save must keep.
        write_file(path, "ancien");
        ::chmod(path.toLocal8Bit().constData(), 0640);
        auto d = new_drawing(R2013);
        save(*d, path.toStdString());
        QCOMPARE(read_file(path), write_string(*d));
        struct stat st {};
        ::stat(path.toLocal8Bit().constData(), &st);
        QCOMPARE(int(st.st_mode & 0777), 0640);
        // Hidden files are listed too, so no leftover temporary file can go unseen.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.dxf"});
    }

    void save_through_a_link_replaces_the_target()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("vrai.dxf"), link = dir.filePath("lien.dxf");
        write_file(target, "ancien");
        QVERIFY(::symlink("vrai.dxf", link.toLocal8Bit().constData()) == 0);
        auto d = new_drawing(R2000);
        save(*d, link.toStdString());
        // The link is not replaced by a regular file; the write lands on its target.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(read_file(target), write_string(*d));
        // System entries include links, so exactly the target and the link remain.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    }

    // A private file (a recovery copy): a link in its place is refused and its target untouched;
    // the file is its owner's alone, whatever it replaces.
    void private_file_is_never_reached_through_a_link()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("vrai.dxf"), link = dir.filePath("lien.dxf"), own = dir.filePath("copie.dxf");
        write_file(target, "ancien");
        QVERIFY(::symlink("vrai.dxf", link.toLocal8Bit().constData()) == 0);
        auto d = new_drawing(R2018);
        WriteOptions options;
        options.private_file = true;
        try {
            save(*d, link.toStdString(), options);
            QFAIL("written through a link");
        } catch (const Error& e) {
            // The refusal names the symbolic link in its message.
            QVERIFY2(std::string(e.what()).find("lien symbolique") != std::string::npos, e.what());
        }
        QCOMPARE(read_file(target), std::string("ancien"));
        QVERIFY(QFileInfo(link).isSymLink());
        write_file(own, "ancien");
        ::chmod(own.toLocal8Bit().constData(), 0644);
        save(*d, own.toStdString(), options);
        struct stat st {};
        ::stat(own.toLocal8Bit().constData(), &st);
        // A private save gives mode 0600 even when the replaced file was 0644.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        // Target, link and copy: three entries, with no temporary file left beside them.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
    }

    // Each failure leaves the former file as it was, no temporary file, and names the path.
    void failed_save_keeps_the_former_file_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("r12");
        QTest::newRow("dossier en lecture seule") << "readonly" << false;
        QTest::newRow("disque plein") << "full" << false;
        QTest::newRow("cible est un dossier") << "directory" << false;
        QTest::newRow("version refusée") << "version" << false;
        QTest::newRow("R12, dossier en lecture seule") << "readonly" << true;
        QTest::newRow("R12, disque plein") << "full" << true;
    }
    void failed_save_keeps_the_former_file()
    {
        QFETCH(QString, failure);
        QFETCH(bool, r12);
        QTemporaryDir dir;
        QString path = dir.filePath("plan.dxf");
        write_file(path, "ancien contenu");
        auto d = new_drawing(R2018);
        // These records make the output much larger than the 4096-byte file size limit set for the
        // "full" case.
        for (int i = 0; i < 2000; ++i) d->table("APPID")->add("APP" + std::to_string(i));   // well above the limit below

        rlimit old_limit {};
        if (failure == "readonly") {
            ::chmod(dir.path().toLocal8Bit().constData(), 0555);
        } else if (failure == "full") {
            // A file size limit makes write() fail part way, like a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &old_limit);
            rlimit small = old_limit;
            // With SIGXFSZ ignored, a write past this limit fails with an error instead of killing
            // the process.
            small.rlim_cur = 4096;
            ::setrlimit(RLIMIT_FSIZE, &small);
        } else if (failure == "directory") {
            // The target path is now a non-empty directory, which save cannot replace.
            path = dir.filePath("dossier");
            QDir(dir.path()).mkdir("dossier");
            write_file(path + "/dedans.txt", "ancien contenu");
        } else {
            // R12 is refused by save, as in other_versions_are_refused.
            d->set_version(R12);
        }

        // True only when the save throws an Error whose message starts with "Écriture impossible"
        // and names the path. A refused version need not name it, and a save that succeeds gives
        // false.
        auto attempt = [&]() {
            try {
                if (r12) save_r12(*d, path.toStdString());
                else save(*d, path.toStdString());
            } catch (const Error& e) {
                const QString what = QString::fromStdString(e.what());
                return what.startsWith("Écriture impossible") && (failure == "version" || what.contains(path));
            }
            return false;
        };
        bool thrown = false;
        if (failure == "readonly" && ::geteuid() == 0) {
            // Root writes anywhere: the attempt runs in a child process as an ordinary user.
            const pid_t pid = ::fork();
            if (pid == 0) {
                // The group is dropped before the user id, since a process that has given up root
                // can no longer change its group; the result is passed back as the exit code.
                const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && attempt();
                ::_exit(ok ? 0 : 1);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            // A child that crashed or exited non-zero counts as a failed check.
            thrown = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        } else {
            thrown = attempt();
        }
        // The limit and the mode are restored before the first check, since a failing QVERIFY
        // returns at once and would leave them in place for later tests and for removing the
        // directory.
        if (failure == "full") ::setrlimit(RLIMIT_FSIZE, &old_limit);
        if (failure == "readonly") ::chmod(dir.path().toLocal8Bit().constData(), 0755);
        QVERIFY(thrown);
        if (failure == "directory") {
            // The directory and its content are left alone, and no file appears beside it.
            QCOMPARE(read_file(path + "/dedans.txt"), std::string("ancien contenu"));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.dxf"});
        } else {
            // The former content is intact, and only the original file is in the directory.
            QCOMPARE(read_file(path), std::string("ancien contenu"));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plan.dxf"});
        }
    }

    // Writing reads the drawing only, in its own version or another: a second write gives the
    // same bytes, the drawing's content stays, and the file holds all its version requires.
    void writing_leaves_the_drawing_unchanged_data()
    {
        QTest::addColumn<QByteArray>("source");   // DXF text; empty for a new R2018 drawing
        QTest::addColumn<QString>("version");      // written; empty for the drawing's own
        QTest::addColumn<bool>("undefined_layer"); // a line is added on a layer the table lacks
        QTest::addColumn<bool>("complete");        // the drawing has its structure before writing
        const QByteArray r12 = QByteArray::fromStdString(r12_file), bare = QByteArray::fromStdString(bare_r2000_file);
        // An R12 file can only be written in another version. Each row states in its last column
        // whether the drawing has its structure before writing.
        QTest::newRow("R12 en R2000") << r12 << "AC1015" << false << false;
        QTest::newRow("R12 en R2018") << r12 << "AC1032" << false << false;
        QTest::newRow("R2000 sans structure") << bare << "" << false << true;
        QTest::newRow("R2000 sans structure, en R2018") << bare << "AC1032" << false << true;
        QTest::newRow("nouveau R2018") << QByteArray() << "" << false << true;
        QTest::newRow("nouveau R2018, en R2000") << QByteArray() << "AC1015" << false << true;
        QTest::newRow("nouveau R2018, calque non défini") << QByteArray() << "" << true << false;
        QTest::newRow("R2000 sans structure, calque non défini, en R2007") << bare << "AC1021" << true << false;
    }
    void writing_leaves_the_drawing_unchanged()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, version);
        QFETCH(bool, undefined_layer);
        QFETCH(bool, complete);
        // An empty source stands for a new R2018 drawing.
        auto d = source.isEmpty() ? new_drawing(R2018) : read_buffer(source.toStdString());
        // A line on a layer the table lacks leaves the drawing without its full structure.
        if (undefined_layer) add_line(d->modelspace(), {0, 0, 0}, {1, 1, 0})->set_layer("AJOUT");
        QCOMPARE(has_structure(*d), complete);
        const std::string before = fixtures::snapshot(*d);
        // An empty version writes the drawing in its own version.
        const WriteOptions options{version.toStdString(), {}};

        // Two writes, a save and a stream write must all give the same bytes and leave the
        // snapshot unchanged.
        const std::string first = write_string(*d, options);
        QVERIFY(fixtures::snapshot(*d) == before);
        QVERIFY(write_string(*d, options) == first);
        QTemporaryDir dir;
        const QString path = dir.filePath("plan.dxf");
        save(*d, path.toStdString(), options);
        QVERIFY(read_file(path) == first);
        std::ostringstream out;
        write(*d, out, options);
        QVERIFY(out.str() == first);
        QVERIFY(fixtures::snapshot(*d) == before);

        // The output is read back with its content as written.
        const auto back = read_buffer(first, {}, Structure::AsRead);
        QCOMPARE(back->version(), version.isEmpty() ? d->version() : version.toStdString());
        // The written file has full structure even when the drawing lacked it, so the writer
        // supplies it in the output only.
        QVERIFY(has_structure(*back));
        // The written handle seed is at least the drawing's next free handle, so no written handle
        // can be handed out again.
        QVERIFY(handle_from_string(*back->header().get_str("$HANDSEED")) >= d->peek_next_handle());
        // The missing layer gets a record in the written layer table.
        if (undefined_layer) QVERIFY(back->layers()->has("AJOUT"));
    }

    // Reading and both writers report a growing share done on a large drawing.
    void progress_of_long_operations()
    {
        auto d = new_drawing(R2018);
        // 40000 lines make each operation long enough to report progress more than once.
        for (int i = 0; i < 40000; ++i) add_line(d->modelspace(), {double(i), 0, 0}, {double(i), 1, 0});
        QTemporaryDir dir;
        const std::string path = dir.filePath("plan.dxf").toStdString();
        std::vector<double> saved, read, r12;
        WriteOptions to_file;
        to_file.progress = [&](double f) { saved.push_back(f); };
        save(*d, path, to_file);
        dxf::read_file(path, [&](double f) { read.push_back(f); });
        R12Options options;
        options.progress = [&](double f) { r12.push_back(f); };
        save_r12(*d, dir.filePath("r12.dxf").toStdString(), options);
        // Each series must hold at least two reports that never decrease, stay within 0..1, and
        // end above where they started.
        for (const auto* steps : {&saved, &read, &r12}) {
            QVERIFY(steps->size() >= 2);
            QVERIFY(std::is_sorted(steps->begin(), steps->end()));
            QVERIFY(steps->front() >= 0.0 && steps->back() <= 1.0 && steps->back() > steps->front());
        }
    }
};

KORVEL_TEST_APPLESS_MAIN(TestWriter)

}  // namespace test_writer

#include "test_writer.moc"
