// The personal block library: blocks written to the file, received by every new drawing, replaced
// and removed; a drawing's own definitions winning; and a damaged or newer file left as it is and
// told once.
#include "core/block_commands.h"
#include "core/block_library.h"
#include "core/document.h"
#include "core/support_env.h"

#include "dxf/entities.h"
#include "dxf/reader.h"
#include "dxf/structure.h"
#include "dxf/writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

namespace test_block_library {

using namespace korvel;

namespace {

// Reads a whole file so the tests can compare it byte for byte. A file that cannot be opened reads
// as an empty array, so a missing file and an empty one compare equal.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces a file's contents with the given bytes. A failed open is recorded by QVERIFY, which
// returns only from this helper, so the calling test carries on after it.
void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives group 40 of the first entity in the named block, which is the radius for the one-circle
// blocks built here. A missing block, an empty block or a missing value all give -1, which no case
// expects, so they fail the comparison.
double first_radius(const dxf::Drawing& d, std::string_view block)
{
    const dxf::Layout* b = d.block(block);
    return b && !b->entities().empty() ? b->entities().front()->get_real(40).value_or(-1) : -1;
}

}  // namespace

// Each case gets its own temporary folder in init, so a library file written by one case never
// feeds blocks to the next.
class TestBlockLibrary : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // The library file of the current case, inside dir_. init leaves its parent folder uncreated.
    QString path_;

    // A document whose library is this case's file.
    std::unique_ptr<Document> open_document()
    {
        auto doc = std::make_unique<Document>();
        // set_path must come before new_document, because the fresh drawing made by new_document
        // is the one that receives the blocks from this case's file rather than from the default
        // one.
        doc->block_library().set_path(path_);
        doc->new_document();
        return doc;
    }

    // A user block named `name` in the document, one circle of radius `r`.
    static void make_block(Document& doc, const QString& name, double r)
    {
        // The circle is added first and then handed to CreateBlockCommand through the history,
        // with base point (50, 50) at the circle's centre. The block is therefore made as an
        // undoable step.
        dxf::Entity* c = doc.add_circle({50, 50}, r);
        doc.history().add_command(std::make_unique<CreateBlockCommand>(&doc, name, QPointF(50, 50),
                                                                       std::vector<dxf::Entity*>{c}));
    }

private slots:
    void initTestCase() { test::use_private_settings(); }

    void init()
    {
        // Resetting the pointer destroys the previous QTemporaryDir, and that removes its folder
        // with it.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // In a folder not made yet: the library makes it.
        path_ = dir_->filePath("Korvel/bibliotheque.dxf");
    }

    void the_default_file_is_in_the_users_data_folder()
    {
        // Only the file name and the home-folder prefix are checked, not the folder in between.
        QVERIFY(default_library_path().endsWith("/bibliotheque.dxf"));
        QVERIFY(default_library_path().startsWith(QDir::homePath()));
    }

    void a_saved_block_reaches_the_next_drawing_until_removed()
    {
        auto doc = open_document();
        make_block(*doc, "PORTE", 3);
        // save_block returns the path it wrote, which must be this case's file.
        QCOMPARE(doc->block_library().save_block(doc->dxf_doc(), "PORTE"), path_);
        // The file is an ordinary drawing whose blocks are the library.
        auto library = dxf::read_file(path_.toStdString());
        QVERIFY(library->block("PORTE"));
        // The saved block lives only in the block table; nothing is drawn in model space.
        QVERIFY(library->modelspace().entities().empty());

        auto other = open_document();
        // A document opened afterwards receives PORTE, and its radius is still 3.
        QCOMPARE(user_blocks(other->dxf_doc()), QStringList{"PORTE"});
        QCOMPARE(first_radius(other->dxf_doc(), "PORTE"), 3.0);

        QVERIFY(other->block_library().remove("PORTE"));
        // The second remove of the same name returns false, so remove reports whether the block
        // was there.
        QVERIFY(!other->block_library().remove("PORTE"));
        // The open drawing keeps its definition; the next one has none.
        QVERIFY(other->dxf_doc().block("PORTE"));
        other->new_document();
        QVERIFY(!other->dxf_doc().block("PORTE"));
        // Removing a block and starting a new drawing leave no problem to report.
        QVERIFY(!other->block_library().take_problem());
    }

    void a_block_saved_again_replaces_the_former_one()
    {
        auto doc = open_document();
        make_block(*doc, "PORTE", 3);
        doc->block_library().save_block(doc->dxf_doc(), "PORTE");
        auto second = std::make_unique<Document>();
        // The second document starts from another, empty library path. Its drawing then lacks the
        // radius-3 PORTE already in path_, so the PORTE it saves is its own radius-7 one.
        second->block_library().set_path(dir_->filePath("ailleurs.dxf"));
        second->new_document();
        make_block(*second, "PORTE", 7);
        second->block_library().set_path(path_);
        second->block_library().save_block(second->dxf_doc(), "PORTE");
        // A third drawing reads radius 7: the second save replaced the first definition under the
        // same name.
        QCOMPARE(first_radius(open_document()->dxf_doc(), "PORTE"), 7.0);
    }

    void the_drawings_own_definition_wins()
    {
        auto doc = open_document();
        make_block(*doc, "PORTE", 3);
        doc->block_library().save_block(doc->dxf_doc(), "PORTE");
        // Builds a drawing file outside any Document, holding its own PORTE with radius 9.
        auto mine = dxf::new_drawing();
        dxf::add_circle(dxf::new_block(*mine, "PORTE"), {}, 9);
        const QString own = dir_->filePath("plan.dxf");
        dxf::save(*mine, own.toStdString());
        // Loading it into a document whose library holds PORTE with radius 3 still gives radius 9.
        doc->load_dxf(own);
        QCOMPARE(first_radius(doc->dxf_doc(), "PORTE"), 9.0);
    }

    void internal_names_never_come_from_the_library()
    {
        auto doc = open_document();
        // The test relies on unique_block_name turning "elec lampe" into ELEC_LAMPE, the name
        // saved below.
        make_block(*doc, unique_block_name(doc->dxf_doc(), "elec lampe"), 2);
        dxf::add_line(dxf::new_block(doc->dxf_doc(), "_PRIVE"), {}, {1, 0, 0});
        doc->block_library().save_block(doc->dxf_doc(), "ELEC_LAMPE");
        doc->block_library().save_block(doc->dxf_doc(), "_PRIVE");
        // ELEC_LAMPE is stored in the file, yet the next drawing must not receive it.
        QVERIFY(dxf::read_file(path_.toStdString())->block("ELEC_LAMPE"));
        auto other = open_document();
        QVERIFY(!other->dxf_doc().block("ELEC_LAMPE"));
        QVERIFY(!other->dxf_doc().block("_PRIVE"));
    }

    void nested_blocks_travel_with_their_block()
    {
        auto doc = open_document();
        // VIS is defined directly. PLAQUE is then made by wrapping one insert of VIS.
        dxf::Layout& inner = dxf::new_block(doc->dxf_doc(), "VIS");
        dxf::add_line(inner, {}, {1, 0, 0});
        dxf::Entity* screw = doc->add_blockref("VIS", {0, 0});
        doc->history().add_command(std::make_unique<CreateBlockCommand>(doc.get(), "PLAQUE", QPointF(),
                                                                        std::vector<dxf::Entity*>{screw}));
        // Only PLAQUE is saved by name. The new drawing still gets VIS with its one line, so the
        // nested definition goes into the file along with PLAQUE.
        doc->block_library().save_block(doc->dxf_doc(), "PLAQUE");
        auto other = open_document();
        QVERIFY(other->dxf_doc().block("PLAQUE"));
        QCOMPARE(other->dxf_doc().block("VIS")->entities().size(), std::size_t(1));
    }

    void a_damaged_file_is_left_intact_and_told_once_data()
    {
        // The rows give the bytes the library file holds before the document opens: a file cut off
        // inside the blocks section, a block with no name, bytes that are not a drawing, and an
        // empty file.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cut short") << QByteArray("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n");
        QTest::newRow("a block without a name") << QByteArray("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n");
        QTest::newRow("not a drawing") << QByteArray("\x89PNG\r\n\x1a\n garbage \x01\x02\x03", 20);
        QTest::newRow("empty") << QByteArray();
    }

    void a_damaged_file_is_left_intact_and_told_once()
    {
        QFETCH(QByteArray, bytes);
        // init does not create the folder, so it is made here before the file is written.
        QVERIFY(QDir().mkpath(QFileInfo(path_).absolutePath()));
        write_bytes(path_, bytes);
        auto doc = open_document();
        // A damaged file gives the drawing no user blocks.
        QVERIFY(user_blocks(doc->dxf_doc()).isEmpty());
        // take_problem hands over the message. Every row accepts either of the two message
        // prefixes below.
        const auto problem = doc->block_library().take_problem();
        QVERIFY(problem);
        QVERIFY2(problem->startsWith(QString::fromUtf8("Bibliothèque illisible : ")) ||
                     problem->startsWith(QString::fromUtf8("Bibliothèque endommagée : ")),
                 qPrintable(*problem));
        // Told once: the next drawing meets the same problem silently.
        doc->new_document();
        QVERIFY(!doc->block_library().take_problem());

        make_block(*doc, "PORTE", 3);
        // Saving into a damaged library throws dxf::Error, and remove returns false. The next
        // check proves the file still holds exactly its original bytes, including the empty row.
        QVERIFY_THROWS_EXCEPTION(dxf::Error, doc->block_library().save_block(doc->dxf_doc(), "PORTE"));
        QVERIFY(!doc->block_library().remove("PORTE"));
        QCOMPARE(contents(path_), bytes);
        // The drawing goes on with its blocks.
        QVERIFY(doc->dxf_doc().block("PORTE"));
    }

    void a_file_of_a_newer_program_is_read_but_not_written()
    {
        // Builds a valid library holding PORTE, saves it, and then rewrites the version marker the
        // writer put into it.
        auto library = dxf::new_drawing();
        dxf::add_circle(dxf::new_block(*library, "PORTE"), {}, 4);
        QVERIFY(QDir().mkpath(QFileInfo(path_).absolutePath()));
        dxf::save(*library, path_.toStdString());
        QByteArray bytes = contents(path_);
        // Checking the marker first keeps the replace from silently doing nothing.
        QVERIFY(bytes.contains("AC1032"));
        bytes.replace("AC1032", "AC1040");
        write_bytes(path_, bytes);

        auto doc = open_document();
        // The newer file is still read, so PORTE arrives. A problem is reported, though, and both
        // save and remove are refused, which leaves the file's bytes unchanged.
        QVERIFY(doc->dxf_doc().block("PORTE"));
        QVERIFY(doc->block_library().take_problem());
        make_block(*doc, "FENETRE", 3);
        QVERIFY_THROWS_EXCEPTION(dxf::Error, doc->block_library().save_block(doc->dxf_doc(), "FENETRE"));
        QVERIFY(!doc->block_library().remove("PORTE"));
        QCOMPARE(contents(path_), bytes);
    }
};

KORVEL_TEST_GUILESS_MAIN(TestBlockLibrary)

}  // namespace test_block_library

#include "test_block_library.moc"
