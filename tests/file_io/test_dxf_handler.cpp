#include "core/document.h"
#include "core/support_env.h"
#include "dxf/reader.h"
#include "dxf/r12.h"
#include "dxf/snapshot.h"
#include "file_io/dxf_handler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace korvel;

namespace {

// Collects what the handler prints on the console, and from which channels.
QStringList console;
QStringList channels;
void collect(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    console << text;
    channels << QString::fromUtf8(context.category);
}

// A short interval: a few timeouts in the time of a test.
constexpr double kInterval = 0.02;

// What a drawing command does to the document.
void draw_line(Document& doc)
{
    emit doc.entity_added(doc.add_line({0, 0}, {10, 5}));
}

// A drawing autosaved into a directory of its own.
struct Autosaving {
    QTemporaryDir dir;
    Document doc;
    DXFHandler h{&doc};
    Autosaving() { h.start_autosave(kInterval, dir.path()); }

    bool written_after_change()
    {
        draw_line(doc);
        return QTest::qWaitFor([&] { return QFile::exists(h.autosave_path()); }, 2000);
    }
    // Removes the file; true when no timeout writes it again.
    bool stays_unwritten()
    {
        QFile::remove(h.autosave_path());
        QTest::qWait(100);
        return !QFile::exists(h.autosave_path());
    }
};

}  // namespace

class TestDXFHandler : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        test::use_private_settings();
        console.clear();
        channels.clear();
        qInstallMessageHandler(collect);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void paths()
    {
        Document doc;
        DXFHandler h(&doc);
        QCOMPARE(h.autosave_dir(), QDir(QDir::tempPath()).filePath("Korvel"));
        QCOMPARE(h.autosave_path(), QDir(QDir::tempPath()).filePath("Korvel/autosave.dxf"));
        QVERIFY(!h.current_filepath);
        QVERIFY(!h.autosave_running());
    }

    void nothing_written_without_changes()
    {
        QTemporaryDir dir;
        Document doc;
        DXFHandler h(&doc);
        h.start_autosave(kInterval, dir.filePath("auto"));
        QVERIFY(QFileInfo(dir.filePath("auto")).isDir());
        QTest::qWait(150);
        QVERIFY(!QFile::exists(h.autosave_path()));
        QVERIFY(console.isEmpty());
    }

    // Written at each timeout while modified, the drawing left as it was; a save does not remove
    // it, stopping with discard does.
    void life_of_the_recovery_file()
    {
        Autosaving a;
        QVERIFY(a.written_after_change());
        QVERIFY(a.doc.modified());
        QCOMPARE(a.doc.dxf_doc().version(), std::string("AC1032"));
        QCOMPARE(console.value(0), "Sauvegarde automatique reussie : " + a.h.autosave_path());
        const auto copy = dxf::read_file(a.h.autosave_path().toStdString());
        QCOMPARE(copy->modelspace().entities().size(), std::size_t(1));
        QCOMPARE(copy->modelspace().entities().front()->type(), std::string_view("LINE"));

        // Still modified: each timeout writes again.
        QTRY_VERIFY_WITH_TIMEOUT(console.size() >= 3, 2000);

        a.doc.save_dxf(a.dir.filePath("plan.dxf"));
        QVERIFY(!a.doc.modified());
        QVERIFY(QFile::exists(a.h.autosave_path()));
        QVERIFY(a.stays_unwritten());

        QVERIFY(a.written_after_change());
        a.h.stop_autosave(true);
        QVERIFY(!a.h.autosave_running());
        QVERIFY(!QFile::exists(a.h.autosave_path()));
    }

    void stopping_without_discard_keeps_the_file()
    {
        Autosaving a;
        QVERIFY(a.written_after_change());
        a.h.stop_autosave();
        QVERIFY(QFile::exists(a.h.autosave_path()));
        // No timer left to write it again.
        QVERIFY(a.stays_unwritten());
        a.h.discard_autosave();   // no file: nothing to report
    }

    void raised_r12_drawing_is_autosaved_as_r2000()
    {
        QTemporaryDir dir;
        const QString old = dir.filePath("ancien.dxf");
        {
            Document source;
            source.add_line({0, 0}, {3, 4});
            dxf::save_r12(source.dxf_doc(), old.toStdString());
        }
        Document doc;
        doc.load_dxf(old);
        QVERIFY(doc.upgraded_from());
        const std::string before = fixtures::snapshot(doc.dxf_doc());
        DXFHandler h(&doc);
        h.start_autosave(kInterval, dir.filePath("auto"));
        doc.set_modified(true);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(h.autosave_path()), 2000);
        QCOMPARE(dxf::read_file(h.autosave_path().toStdString())->version(), std::string("AC1015"));
        // The drawing is read only.
        QVERIFY(fixtures::snapshot(doc.dxf_doc()) == before);
    }

    void unusable_directories()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("fichier"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Document doc;
        DXFHandler h(&doc);

        // A directory that cannot be created: no timer.
        h.start_autosave(kInterval, dir.filePath("fichier/auto"));
        QVERIFY(!h.autosave_running());
        QVERIFY(console.value(0).startsWith("Sauvegarde automatique desactivee ("));
        QVERIFY(console.value(0).endsWith(")."));

        // A running timer survives a failed restart.
        h.start_autosave(kInterval, dir.path());
        QVERIFY(h.autosave_running());
        h.start_autosave(kInterval, dir.filePath("fichier/auto"));
        QVERIFY(h.autosave_running());

        // A write that fails is reported and tried again at the next timeout.
        h.start_autosave(kInterval, dir.filePath("auto"));
        QVERIFY(QDir(dir.filePath("auto")).removeRecursively());
        console.clear();
        draw_line(doc);
        QTRY_VERIFY_WITH_TIMEOUT(console.size() >= 2, 2000);
        QVERIFY(console.at(0).startsWith("Erreur d'auto-save : "));
        QVERIFY(QDir().mkpath(dir.filePath("auto")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(h.autosave_path()), 2000);
    }

    // The user hears of the first failed write of a run of failures; a success starts a new run.
    void failed_autosave_is_told_once_a_run()
    {
        QTemporaryDir dir;
        Document doc;
        DXFHandler h(&doc);
        h.start_autosave(3600, dir.filePath("auto"));   // the steps are run by hand
        QSignalSpy told(&h, &DXFHandler::autosave_failed);
        draw_line(doc);
        // A folder where the recovery file should go.
        QVERIFY(QDir().mkpath(h.autosave_path()));
        h.autosave_step();
        h.autosave_step();
        QCOMPARE(told.count(), 1);
        QVERIFY(told.at(0).at(0).toString().startsWith(QString::fromUtf8("Échec de la sauvegarde automatique : ")));
        QCOMPARE(console.size(), 2);
        QVERIFY(console.at(1).startsWith("Erreur d'auto-save : "));

        QVERIFY(QDir(h.autosave_path()).removeRecursively());
        h.autosave_step();
        QVERIFY(QFileInfo(h.autosave_path()).isFile());
        QCOMPARE(told.count(), 1);

        QVERIFY(QFile::remove(h.autosave_path()));
        QVERIFY(QDir().mkpath(h.autosave_path()));
        h.autosave_step();
        h.autosave_step();
        QCOMPARE(told.count(), 2);
        QCOMPARE(console.size(), 5);
        QCOMPARE(channels, QStringList(5, "korvel.file_io"));
    }

    void held_autosave_writes_nothing()
    {
        Autosaving a;
        {
            const DXFHandler::Hold hold(a.h);
            draw_line(a.doc);
            QVERIFY(a.stays_unwritten());
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(a.h.autosave_path()), 2000);
    }
};

QTEST_GUILESS_MAIN(TestDXFHandler)
#include "test_dxf_handler.moc"
