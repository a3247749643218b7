#include "core/document.h"
#include "core/support_env.h"
#include "dxf/reader.h"
#include "dxf/r12.h"
#include "dxf/snapshot.h"
#include "file_io/dxf_handler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <cstring>
#include <iostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace test_dxf_handler {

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

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t mode_of(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

const char* const kInstanceFlag = "--instance";

// Another running instance of the program, as far as its recovery copy goes: it writes a drawing
// of one line into `dir`, prints the copy's path, then waits for "fermer" on its input to close
// normally.
int run_instance(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Document doc;
    DXFHandler h(&doc);
    h.start_autosave(3600, QString::fromLocal8Bit(argv[2]));
    emit doc.entity_added(doc.add_line({0, 0}, {std::atof(argv[3]), 1}));
    h.autosave_step();
    if (!QFile::exists(h.autosave_path())) return 3;
    std::cout << h.autosave_path().toStdString() << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
        if (line == "fermer") {
            h.stop_autosave(true);
            return 0;
        }
    return 4;
}

// A child instance drawing a line of length `length` into `dir`; empty when it did not start.
QString start_instance(QProcess& p, const QString& dir, double length)
{
    p.start(QCoreApplication::applicationFilePath(),
            test::self_arguments(__FILE__, {kInstanceFlag, dir, QString::number(length)}));
    if (!p.waitForStarted() || !p.waitForReadyRead(30000)) return {};
    return QString::fromLocal8Bit(p.readLine()).trimmed();
}

double line_length(const QString& copy)
{
    const auto d = dxf::read_file(copy.toStdString());
    const auto& entities = d->modelspace().entities();
    return entities.size() == 1 ? entities.front()->get_point(11)->x : -1;
}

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

    // In the user's own data folder, under a name of the instance's own.
    void paths()
    {
        Document doc;
        DXFHandler h(&doc), other(&doc);
        const QString folder =
            QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath("recovery");
        QCOMPARE(h.autosave_dir(), folder);
        QCOMPARE(QFileInfo(h.autosave_path()).path(), folder);
        const QRegularExpression name(QString("^recovery-%1-[0-9a-f]{8}\\.dxf$").arg(QCoreApplication::applicationPid()));
        QVERIFY2(name.match(QFileInfo(h.autosave_path()).fileName()).hasMatch(), qPrintable(h.autosave_path()));
        QVERIFY(other.autosave_path() != h.autosave_path());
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
        QCOMPARE(console.value(0), "Sauvegarde automatique réussie : " + a.h.autosave_path());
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
        QVERIFY(console.value(0).startsWith("Sauvegarde automatique désactivée ("));
        QVERIFY(console.value(0).endsWith(")."));

        // A running timer survives a failed restart.
        h.start_autosave(kInterval, dir.path());
        QVERIFY(h.autosave_running());
        h.start_autosave(kInterval, dir.filePath("fichier/auto"));
        QVERIFY(h.autosave_running());

        // A write that fails is reported and tried again at the next timeout.
        h.start_autosave(kInterval, dir.filePath("auto"));
        QVERIFY(QDir(dir.filePath("auto")).removeRecursively());
        QVERIFY(QFile(dir.filePath("auto")).open(QIODevice::WriteOnly));
        console.clear();
        draw_line(doc);
        QTRY_VERIFY_WITH_TIMEOUT(console.size() >= 2, 2000);
        QVERIFY(console.at(0).startsWith("Erreur d'auto-save : "));
        QVERIFY(QFile::remove(dir.filePath("auto")));
        // A folder removed meanwhile is made again.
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

    // What may hold recovery copies: only a real folder of the user's, closed to others.
    void private_folder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<QString>("refused");   // what the check says; empty when accepted
        QTest::addColumn<QString>("made");      // the same once the folder is made or closed
        QTest::newRow("own, closed") << "dossier" << false << "" << "";
        QTest::newRow("own, open to others") << "ouvert" << false << "ouvert aux autres" << "";
        QTest::newRow("missing") << "absent" << false << "inaccessible" << "";
        QTest::newRow("someone else's") << "dossier" << true << "autre utilisateur" << "autre utilisateur";
        QTest::newRow("someone else's, open") << "ouvert" << true << "autre utilisateur" << "autre utilisateur";
        QTest::newRow("link to an own folder") << "lien" << false << "lien symbolique" << "lien symbolique";
        QTest::newRow("a file") << "fichier" << false << "pas un dossier" << "pas un dossier";
    }
    void private_folder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, foreign);
        QFETCH(QString, refused);
        QFETCH(QString, made);
        QTemporaryDir tmp;
        const QString dir = tmp.filePath("recovery"), target = tmp.filePath("cible");
        const auto make_dir = [](const QString& path, mode_t mode) {
            const QByteArray p = QFile::encodeName(path);
            return ::mkdir(p.constData(), 0700) == 0 && ::chmod(p.constData(), mode) == 0;
        };
        QVERIFY(make_dir(target, 0705));
        if (kind == "dossier") QVERIFY(make_dir(dir, 0700));
        if (kind == "ouvert") QVERIFY(make_dir(dir, 0755));
        if (kind == "lien") QVERIFY(QFile::link(target, dir));
        if (kind == "fichier") QVERIFY(QFile(dir).open(QIODevice::WriteOnly));
        // The owner check is the same whoever runs the test, root included.
        const uid_t owner = foreign ? ::geteuid() + 1 : ::geteuid();

        const auto check = private_folder_problem(dir, owner);
        QCOMPARE(check.has_value(), !refused.isEmpty());
        if (check) QVERIFY2(check->contains(refused), qPrintable(*check));
        const auto after = make_private_folder(dir, owner);
        QCOMPARE(after.has_value(), !made.isEmpty());
        if (after) QVERIFY2(after->contains(made), qPrintable(*after));
        else QCOMPARE(mode_of(dir), mode_t(0700));
        // Never followed: the link's target keeps its mode.
        QCOMPARE(mode_of(target), mode_t(0705));
        if (foreign) QCOMPARE(mode_of(dir), mode_t(kind == "ouvert" ? 0755 : 0700));
    }

    // A link planted in place of the copy: the write is refused and the file it points at is
    // untouched; a link in place of the folder: the autosave does not start.
    void planted_links_are_refused()
    {
        Autosaving a;
        const QString precious = a.dir.filePath("plan-du-client.dxf");
        {
            QFile f(precious);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("le travail d'un autre jour");
        }
        QVERIFY(QFile::link(precious, a.h.autosave_path()));
        console.clear();
        draw_line(a.doc);
        a.h.autosave_step();
        QVERIFY2(console.value(0).startsWith("Erreur d'auto-save : "), qPrintable(console.value(0)));
        QVERIFY2(console.value(0).contains("lien symbolique"), qPrintable(console.value(0)));
        QCOMPARE(contents(precious), QByteArray("le travail d'un autre jour"));
        QVERIFY(QFileInfo(a.h.autosave_path()).isSymLink());
        // Not offered either.
        QVERIFY(a.h.claim_orphans().copies.empty());

        const QString elsewhere = a.dir.filePath("ailleurs"), folder = a.dir.filePath("lien");
        QVERIFY(QDir().mkdir(elsewhere));
        QVERIFY(QFile::link(elsewhere, folder));
        Document doc;
        DXFHandler h(&doc);
        QSignalSpy told(&h, &DXFHandler::autosave_failed);
        console.clear();
        h.start_autosave(kInterval, folder);
        QVERIFY(!h.autosave_running());
        QVERIFY2(console.value(0).startsWith("Sauvegarde automatique désactivée (") && console.value(0).contains("lien symbolique"),
                 qPrintable(console.value(0)));
        QCOMPARE(told.count(), 1);
        draw_line(doc);
        h.autosave_step();
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(h.claim_orphans().problem);
    }

    // The folder handed over to another user (root can do it): nothing is written nor offered.
    void foreign_folder_is_refused()
    {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath("recovery");
        Document doc;
        DXFHandler h(&doc);
        h.start_autosave(3600, dir);
        draw_line(doc);
        h.autosave_step();
        QVERIFY(QFile::exists(h.autosave_path()));
        if (::chown(QFile::encodeName(dir).constData(), ::geteuid() + 1, gid_t(-1)) != 0)
            QSKIP("Only root can give a folder away; the check itself is tried in private_folder.");
        QVERIFY(QFile::remove(h.autosave_path()));
        console.clear();
        h.autosave_step();
        QVERIFY2(console.value(0).contains("autre utilisateur"), qPrintable(console.value(0)));
        QVERIFY(!QFile::exists(h.autosave_path()));
        QVERIFY(h.claim_orphans().problem);
    }

    // Made private, whatever the umask: the folder 0700, the copy 0600.
    void copies_are_private()
    {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath("un/dossier/recovery");
        const mode_t mask = ::umask(0);
        Document doc;
        DXFHandler h(&doc);
        h.start_autosave(3600, dir);
        draw_line(doc);
        h.autosave_step();
        ::umask(mask);
        QCOMPARE(mode_of(dir), mode_t(0700));
        QCOMPARE(mode_of(h.autosave_path()), mode_t(0600));
    }

    // Two instances at once, each with its copy: neither offers nor removes the other's.
    void instances_keep_to_their_own_copy()
    {
        QTemporaryDir tmp;
        Document doc_a, doc_b;
        DXFHandler a(&doc_a), b(&doc_b);
        a.start_autosave(3600, tmp.path());
        b.start_autosave(3600, tmp.path());
        draw_line(doc_a);
        draw_line(doc_b);
        a.autosave_step();
        b.autosave_step();
        QVERIFY(a.autosave_path() != b.autosave_path());
        QVERIFY(QFile::exists(a.autosave_path()) && QFile::exists(b.autosave_path()));
        QVERIFY(a.claim_orphans().copies.empty());
        b.stop_autosave(true);
        QVERIFY(!QFile::exists(b.autosave_path()));
        QVERIFY(QFile::exists(a.autosave_path()));
    }

    // Copies left without a lock (their instance gone) come newest first, whatever their names.
    void orphans_newest_first()
    {
        QTemporaryDir tmp;
        QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 0700) == 0);
        const QDateTime now = QDateTime::currentDateTime();
        const QStringList names{"recovery-1-aaaaaaaa.dxf", "recovery-2-bbbbbbbb.dxf", "recovery-3-cccccccc.dxf"};
        const int ages[] = {120, 5, 60};   // seconds
        for (int i = 0; i < 3; ++i) {
            QFile f(tmp.filePath(names[i]));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.setFileTime(now.addSecs(-ages[i]), QFileDevice::FileModificationTime));
        }
        Orphans orphans = claim_orphans(tmp.path(), ::geteuid());
        QVERIFY(!orphans.problem);
        QStringList order;
        for (const OrphanCopy& c : orphans.copies) order << QFileInfo(c.path).fileName();
        QCOMPARE(order, (QStringList{names[1], names[2], names[0]}));
    }

    // Two other instances with their copies beside this one's; one is killed, the other closes
    // normally: only the killed one's copy is offered, and it stays until it is taken.
    void killed_instance_copy_alone_is_offered()
    {
        QTemporaryDir tmp;
        Document doc;
        DXFHandler own(&doc);
        own.start_autosave(3600, tmp.path());
        draw_line(doc);
        own.autosave_step();

        QProcess killed, closed, killed_early;
        const QString killed_copy = start_instance(killed, tmp.path(), 3);
        const QString closed_copy = start_instance(closed, tmp.path(), 4);
        QVERIFY2(!killed_copy.isEmpty() && !closed_copy.isEmpty(), killed.readAllStandardError() + closed.readAllStandardError());
        // One more, killed as if before its first copy: only its lock is left.
        const QString early_copy = start_instance(killed_early, tmp.path(), 5);
        QVERIFY(QFile::remove(early_copy));
        killed_early.kill();
        QVERIFY(killed_early.waitForFinished());
        QVERIFY(QFile::exists(early_copy + ".lock"));
        QVERIFY(QFile::exists(killed_copy) && QFile::exists(closed_copy));
        QVERIFY(own.claim_orphans().copies.empty());

        killed.kill();
        QVERIFY(killed.waitForFinished());
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        closed.write("fermer\n");
        QVERIFY(closed.waitForFinished());
        QCOMPARE(closed.exitStatus(), QProcess::NormalExit);
        QCOMPARE(closed.exitCode(), 0);
        QVERIFY(!QFile::exists(closed_copy));
        QVERIFY(QFile::exists(killed_copy));
        QVERIFY(QFile::exists(own.autosave_path()));

        {
            const Orphans orphans = own.claim_orphans();
            QVERIFY(!orphans.problem);
            QCOMPARE(orphans.copies.size(), std::size_t(1));
            QCOMPARE(orphans.copies.front().path, killed_copy);
            QCOMPARE(line_length(killed_copy), 3.0);
            // A lock without a copy is cleared away.
            QVERIFY(!QFile::exists(early_copy + ".lock"));
            // Claimed: a third instance starting meanwhile does not offer it too.
            Document other_doc;
            DXFHandler other(&other_doc);
            other.start_autosave(3600, tmp.path());
            QVERIFY(other.claim_orphans().copies.empty());
        }
        // Declined: offered again.
        Orphans again = own.claim_orphans();
        QCOMPARE(again.copies.size(), std::size_t(1));
        // Taken: it becomes this instance's copy, which a normal close removes.
        QVERIFY(own.adopt(std::move(again.copies.front())));
        QVERIFY(!QFile::exists(killed_copy));
        QCOMPARE(line_length(own.autosave_path()), 3.0);
        QVERIFY(own.claim_orphans().copies.empty());
        own.stop_autosave(true);
        QVERIFY(QDir(tmp.path()).entryList({"*.dxf"}, QDir::Files).isEmpty());
    }
};

static int dxf_handler_main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kInstanceFlag) == 0) return run_instance(argc, argv);
    QCoreApplication app(argc, argv);
    TestDXFHandler test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

KORVEL_TEST_CUSTOM_MAIN(dxf_handler_main)

}  // namespace test_dxf_handler

#include "test_dxf_handler.moc"
