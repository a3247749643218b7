/*
 * Drives the main window's file actions end to end: opening, saving, refusing broken files, naming
 * saved files, cancelling, recovering autosaves and following the autosave preferences.
 * ModalScript queues the answers for the file dialogs and message boxes the actions open, and
 * records in order what each one showed (title, text or filter, directory), so tests check
 * seen.at(i) in the order the windows appear. Files made by ezdxf are read here, and files written
 * here are read back both by dxf::read_file and by ezdxf with an audit. write_recovery_file builds
 * an autosave file with a standalone Document and DXFHandler before any window starts, which is
 * what makes the recovery question appear.
 */
#include "core/document.h"
#include "core/history.h"
#include "core/settings.h"
#include "core/support_env.h"
#include "dxf/reader.h"
#include "file_io/dxf_handler.h"
#include "support_dialogs.h"
#include "view/canvas.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

#include <sys/stat.h>
#include <unistd.h>

namespace test_file_actions {

using namespace korvel;
using test::ModalScript;

namespace {

// The window title is the file name, then "*" while the drawing is modified, then this suffix; the
// tests build the expected titles from it.
const QString kApp = QString::fromUtf8(" — Korvel - Application CAO 2D");

QByteArray contents(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, so a test that checks for a non-empty result also
    // proves the file could be read.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure QVERIFY returns only from this helper; the calling test goes on, and the later
    // checks on the file are what fail.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A line drawn as the line tool does it: one undoable command.
dxf::Entity* draw_line(MainWindow& w, QPointF a, QPointF b)
{
    dxf::Entity* line = w.document->add_line(a, b);
    // The entity is already in the document when the command is registered; the "*" in the title
    // and can_undo in the tests come from this history entry.
    w.history_manager->add_command(std::make_unique<AddEntityCommand>(w.document, line, "Ligne"));
    return line;
}

QStringList types(dxf::Drawing& d)
{
    QStringList out;
    // Type names come in modelspace order, so a comparison with a QStringList also checks the
    // order the entities were written in.
    for (const dxf::Entity* e : d.modelspace().entities()) out << QString::fromStdString(std::string(e->type()));
    return out;
}

}  // namespace

class TestFileActions : public QObject {
    Q_OBJECT

private slots:
    void init() { test::use_private_settings(); }

    // A drawing of another program opened, changed, saved in every version and read back here
    // and by that program.
    void open_change_and_save_in_every_version()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath("autre.dxf");
        // The script receives the target path as sys.argv[1] and writes an R2010 drawing with a
        // layer MURS, a line on it, a circle, a text with an accent and a closed lightweight
        // polyline.
        QVERIFY2(test::run_ezdxf("import sys\n"
                                 "doc = ezdxf.new('R2010')\n"
                                 "doc.layers.add('MURS', color=1)\n"
                                 "msp = doc.modelspace()\n"
                                 "msp.add_line((0, 0), (100, 0), dxfattribs={'layer': 'MURS'})\n"
                                 "msp.add_circle((50, 50), 20)\n"
                                 "msp.add_text('Séjour', dxfattribs={'height': 2.5, 'insert': (10, 10)})\n"
                                 "msp.add_lwpolyline([(0, 0), (10, 0), (10, 10)], close=True)\n"
                                 "doc.saveas(sys.argv[1])\n",
                                 {source}),
                 "ezdxf could not write the sample");
        MainWindow w;
        w.show();
        ModalScript open;
        open.file(source);
        w.action_open_dxf();
        QVERIFY(open.finished());
        QCOMPARE(open.seen.at(0).title, QString("Ouvrir DXF"));
        QCOMPARE(open.seen.at(0).text, QString("Fichiers DXF (*.dxf)"));
        // Right after opening, the title carries no "*".
        QCOMPARE(w.windowTitle(), "autre.dxf" + kApp);
        QCOMPARE(types(w.document->dxf_doc()), QStringList({"LINE", "CIRCLE", "TEXT", "LWPOLYLINE"}));
        // One canvas item for each of the four entities read.
        QCOMPARE(w.canvas->items_map.size(), std::size_t(4));
        QStringList layers;
        for (int i = 0; i < w.active_layer_combo->count(); ++i) layers << w.active_layer_combo->itemText(i);
        QVERIFY2(layers.contains("0") && layers.contains("MURS"), qPrintable(layers.join(',')));
        QCOMPARE(w.active_layer_combo->currentText(), w.document->active_layer);

        draw_line(w, {0, 0}, {30, 40});
        // One undoable line makes the drawing modified, so "*" appears after the name.
        QCOMPARE(w.windowTitle(), "autre.dxf*" + kApp);

        // Each entry gives the name stored under file/dxf_version, the $ACADVER code expected in
        // the written file, and the entity types expected. R12 has no LWPOLYLINE entity, so the
        // polyline comes back as POLYLINE there.
        const struct {
            const char* name;
            const char* code;
            QStringList types;
        } versions[] = {
            {"R12", "AC1009", {"LINE", "CIRCLE", "TEXT", "POLYLINE", "LINE"}},
            {"R2000", "AC1015", {"LINE", "CIRCLE", "TEXT", "LWPOLYLINE", "LINE"}},
            {"R2004", "AC1018", {"LINE", "CIRCLE", "TEXT", "LWPOLYLINE", "LINE"}},
            {"R2007", "AC1021", {"LINE", "CIRCLE", "TEXT", "LWPOLYLINE", "LINE"}},
            {"R2010", "AC1024", {"LINE", "CIRCLE", "TEXT", "LWPOLYLINE", "LINE"}},
            {"R2013", "AC1027", {"LINE", "CIRCLE", "TEXT", "LWPOLYLINE", "LINE"}},
            {"R2018", "AC1032", {"LINE", "CIRCLE", "TEXT", "LWPOLYLINE", "LINE"}},
        };
        QStringList written;
        for (const auto& v : versions) {
            settings::set_value("file/dxf_version", v.name);
            // Each save clears the modified mark (the title loses its "*"), so the mark is set
            // again to give every version the same starting state.
            w.document->set_modified(true);
            const QString path = dir.filePath(QString("copie_%1.dxf").arg(v.name));
            ModalScript save;
            // The name is typed without its extension; the file written is copie_<name>.dxf, the
            // path used in the checks below.
            save.file(dir.filePath(QString("copie_%1").arg(v.name)));
            QVERIFY(w.action_save_dxf_as());
            QCOMPARE(save.seen.at(0).title, QString("Enregistrer DXF"));
            // Beside the open file.
            QCOMPARE(save.seen.at(0).directory, QDir(dir.path()).absolutePath());
            QCOMPARE(w.last_message(), QString::fromUtf8("Fichier DXF enregistré : ") + path);
            QCOMPARE(w.windowTitle(), QFileInfo(path).fileName() + kApp);
            // The drawing itself stays in its version, editable.
            QCOMPARE(w.document->dxf_doc().version(), std::string("AC1024"));
            const auto back = dxf::read_file(path.toStdString());
            QCOMPARE(back->version(), std::string(v.code));
            QCOMPARE(types(*back), v.types);
            written << path;
        }

        QString report;
        // For every copy, ezdxf prints the version, the number of audit errors, the number of
        // modelspace entities and the end of the fifth entity, the line drawn here.
        QVERIFY(test::run_ezdxf("import sys\n"
                                "for path in sys.argv[1:]:\n"
                                "    doc = ezdxf.readfile(path)\n"
                                "    auditor = doc.audit()\n"
                                "    msp = doc.modelspace()\n"
                                "    print(doc.dxfversion, len(auditor.errors), len(msp), msp[4].dxf.end)\n",
                                written, &report));
        const QStringList lines = report.split('\n');
        QCOMPARE(lines.size(), 7);
        // For example the R12 copy must give "AC1009 0 5 (30.0, 40.0, 0.0)": no audit error, five
        // entities, and the drawn line ending at (30, 40) with z at 0. The lines follow the order
        // of versions because written was filled in that order.
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(lines[i], QString("%1 0 5 (30.0, 40.0, 0.0)").arg(versions[i].code));
    }

    // The former file stays whole, the drawing stays modified under its former path.
    void failed_save_keeps_the_former_file()
    {
        QTemporaryDir dir;
        QString former;
        // Without root rights a folder is made read-only (0555) around an existing plan.dxf: the
        // file stays readable, but no new file can be created beside it.
        if (::geteuid() != 0) {
            QVERIFY(QDir(dir.path()).mkdir("lecture"));
            former = dir.filePath("lecture/plan.dxf");
            write_file(former, "0\nEOF\n");
            QVERIFY(::chmod(QFile::encodeName(dir.filePath("lecture")).constData(), 0555) == 0);
        } else {
            // The administrator writes in any folder with its permissions: this one refuses every
            // new file whoever asks.
            former = "/proc/version";
        }
        const QByteArray before = contents(former);
        QVERIFY(!before.isEmpty());

        MainWindow w;
        w.show();
        w.dxf_handler->current_filepath = former;
        draw_line(w, {0, 0}, {1, 1});
        ModalScript script;
        script.box(QMessageBox::Ok);
        // The save is refused, action_save_dxf returns false, and the error box is answered Ok.
        QVERIFY(!w.action_save_dxf());
        QVERIFY(script.finished());
        QCOMPARE(script.seen.at(0).title, QString("Enregistrement impossible"));
        QVERIFY(script.seen.at(0).text.startsWith("Impossible d'enregistrer le fichier :\n"));
        QVERIFY(script.seen.at(0).text.contains(former));
        // Unchanged bytes show that the former file was not truncated before the write failed.
        QCOMPARE(contents(former), before);
        QVERIFY(w.document->modified());
        QCOMPARE(w.windowTitle(), QFileInfo(former).fileName() + "*" + kApp);
        QCOMPARE(w.dxf_handler->current_filepath.value_or(""), former);
        if (::geteuid() != 0) {
            // No other file is left in the folder, hidden ones included; the rights are then given
            // back so QTemporaryDir can remove the folder.
            QCOMPARE(QDir(dir.filePath("lecture")).entryList(QDir::Files | QDir::Hidden), QStringList({"plan.dxf"}));
            ::chmod(QFile::encodeName(dir.filePath("lecture")).constData(), 0755);
        }
    }

    void broken_file_leaves_the_drawing_untouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The rows cover a file cut in the middle of a LINE, a coordinate given as "abc", an empty
        // file, a file starting like a DWG, and a PNG header. The last two give explicit lengths
        // because their bytes hold zeros that a plain char* constructor would stop at.
        QTest::newRow("tronqué") << QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n");
        QTest::newRow("nombre illisible") << QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nabc\n0\nENDSEC\n0\nEOF\n");
        QTest::newRow("vide") << QByteArray();
        QTest::newRow("DWG") << QByteArray("AC1032\0\0\0\0\0\0\x01\x02\x03", 15);
        QTest::newRow("image") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    }

    void broken_file_leaves_the_drawing_untouched()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString plan = dir.filePath("plan.dxf"), broken = dir.filePath("abime.dxf");
        write_file(broken, bytes);
        MainWindow w;
        w.show();
        dxf::Entity* line = draw_line(w, {0, 0}, {10, 0});
        ModalScript save;
        save.file(plan);
        // The drawing is saved first so it has a path and a title to compare once the open has
        // failed.
        QVERIFY(w.action_save_dxf());

        ModalScript open;
        open.file(broken).box(QMessageBox::Ok);
        w.action_open_dxf();
        QVERIFY(open.finished());
        QCOMPARE(open.seen.at(1).title, QString("Ouverture impossible"));
        QVERIFY(open.seen.at(1).text.startsWith("Impossible de lire le fichier :\n"));
        // After the refused open, the line, its canvas item, the title, the path and the undo
        // history are all as they were before.
        QVERIFY(w.document->modelspace().contains(line));
        QVERIFY(w.canvas->items_map.count(line));
        QCOMPARE(w.windowTitle(), "plan.dxf" + kApp);
        QCOMPARE(w.dxf_handler->current_filepath.value_or(""), plan);
        QVERIFY(w.history_manager->can_undo());
        // The pictures of images are still looked for where the drawing shown came from: nowhere,
        // as it was never read from a file; a drawing read is looked for beside, a new one nowhere.
        QCOMPARE(w.canvas->drawing_folder, QString());
        QVERIFY(w.open_path(plan));
        QCOMPARE(w.canvas->drawing_folder, QFileInfo(plan).absolutePath());
        w.action_new();
        QCOMPARE(w.canvas->drawing_folder, QString());
    }

    void save_as_names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("sans extension") << "plan" << "plan.dxf";
        QTest::newRow("majuscules") << "PLAN.DXF" << "PLAN.DXF";
        // Only the extension .dxf is recognised, in any case: "PLAN.DXF" is kept, while "plan.bak"
        // gets ".dxf" added. The listing shows that exactly one file was written.
        QTest::newRow("autre extension") << "plan.bak" << "plan.bak.dxf";
    }

    void save_as_names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir dir;
        MainWindow w;
        w.show();
        ModalScript script;
        script.file(dir.filePath(typed));
        QVERIFY(w.action_save_dxf_as());
        QVERIFY(QFileInfo::exists(dir.filePath(written)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({written}));
        QCOMPARE(w.dxf_handler->current_filepath.value_or(""), dir.filePath(written));
    }

    // Save of an untitled drawing asks for a name; a cancelled dialog writes nothing and stops a
    // pending close.
    void untitled_save_cancelled()
    {
        MainWindow w;
        w.show();
        draw_line(w, {0, 0}, {1, 1});
        ModalScript cancel;
        // An empty path is the cancelled file dialog's answer; no file is written and the drawing
        // stays modified.
        cancel.file({});
        QVERIFY(!w.action_save_dxf());
        QCOMPARE(cancel.seen.at(0).title, QString("Enregistrer DXF"));
        QVERIFY(w.document->modified());

        ModalScript close;
        // The close question is answered Save, then the name dialog is cancelled, so close()
        // returns false and the window stays. Discard then lets it close.
        close.box(QMessageBox::Save).file({});
        QVERIFY(!w.close());
        QVERIFY(close.finished());
        QVERIFY(w.isVisible());
        ModalScript discard;
        discard.box(QMessageBox::Discard);
        QVERIFY(w.close());
    }

    void recovery_accepted()
    {
        // The recovery file exists before the window does; the question only comes after show(),
        // so the checks wait with QTRY.
        write_recovery_file();
        MainWindow w;
        ModalScript script;
        script.box(QMessageBox::Yes);
        w.show();
        QTRY_VERIFY(script.finished());
        QCOMPARE(script.seen.at(0).title, QString::fromUtf8("Récupération"));
        // The question shows the date as dd/MM/yyyy and the time as hh:mm, followed by a second
        // line.
        const QRegularExpression text(QString::fromUtf8(
            "^Une sauvegarde automatique du \\d\\d/\\d\\d/\\d{4} à \\d\\d:\\d\\d a été trouvée.\nVoulez-vous la récupérer \\?$"));
        QVERIFY2(text.match(script.seen.at(0).text).hasMatch(), qPrintable(script.seen.at(0).text));
        // The recovered drawing holds the single line of the recovery file, has no path and is
        // marked modified, hence "Sans titre*".
        QTRY_COMPARE(w.document->modelspace().entities().size(), std::size_t(1));
        QCOMPARE(w.windowTitle(), "Sans titre*" + kApp);
        QCOMPARE(w.last_message(), QString::fromUtf8("Sauvegarde automatique récupérée."));
        QVERIFY(!w.dxf_handler->current_filepath);
        // Recovered work is untitled: Save asks for a name.
        ModalScript save;
        save.file({});
        QVERIFY(!w.action_save_dxf());
        QCOMPARE(save.seen.at(0).title, QString("Enregistrer DXF"));
        // A normal close removes the recovery file.
        QVERIFY(QFile::exists(w.dxf_handler->autosave_path()));
        ModalScript discard;
        discard.box(QMessageBox::Discard);
        QVERIFY(w.close());
        QVERIFY(!QFile::exists(w.dxf_handler->autosave_path()));
    }

    void recovery_declined_keeps_the_file()
    {
        const QString path = write_recovery_file();
        {
            MainWindow w;
            ModalScript script;
            script.box(QMessageBox::No);
            w.show();
            QTRY_VERIFY(script.finished());
            QVERIFY(w.document->modelspace().entities().empty());
            QCOMPARE(w.windowTitle(), "Sans titre" + kApp);
        }
        QVERIFY(QFile::exists(path));
        // Offered again at the next start.
        MainWindow again;
        ModalScript script;
        script.box(QMessageBox::No);
        again.show();
        QTRY_VERIFY(script.finished());
    }

    void unreadable_recovery_file()
    {
        const QString path = write_recovery_file();
        write_file(path, "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n");
        MainWindow w;
        ModalScript script;
        // Yes asks for the recovery, and a second box, answered Ok, reports that the truncated
        // file cannot be read; the drawing stays empty and the file is kept.
        script.box(QMessageBox::Yes).box(QMessageBox::Ok);
        w.show();
        QTRY_VERIFY(script.finished());
        QCOMPARE(script.seen.at(1).title, QString::fromUtf8("Récupération impossible"));
        QVERIFY(script.seen.at(1).text.startsWith("Impossible de relire la sauvegarde :\n"));
        QVERIFY(w.document->modelspace().entities().empty());
        QVERIFY(QFile::exists(path));
    }

    // Undo and redo around a save: the title's "*" and the question at closing follow the saved
    // drawing.
    void undo_back_to_the_saved_drawing()
    {
        QTemporaryDir dir;
        MainWindow w;
        w.show();
        w.dxf_handler->current_filepath = dir.filePath("plan.dxf");
        draw_line(w, {0, 0}, {1, 1});
        QVERIFY(w.action_save_dxf());
        draw_line(w, {0, 0}, {2, 2});
        // The modified mark follows the history position, not just whether any change was made.
        // After the second line the title has "*". The first undo gives back the saved drawing, so
        // no "*". The second undo goes before the save and brings back "*". Redo returns to the
        // saved state.
        QCOMPARE(w.windowTitle(), "plan.dxf*" + kApp);
        w.undo();
        QCOMPARE(w.windowTitle(), "plan.dxf" + kApp);
        w.undo();
        QCOMPARE(w.windowTitle(), "plan.dxf*" + kApp);
        w.redo();
        QCOMPARE(w.windowTitle(), "plan.dxf" + kApp);
        // A question would be cancelled, and the window would stay.
        ModalScript none;
        none.box(QMessageBox::Cancel);
        QVERIFY(w.close());
        // Had a question been asked, Cancel would have kept the window open; close() succeeds and
        // nothing was seen, so no question came.
        QVERIFY(none.seen.empty());
    }

    void failed_autosave_is_told_on_the_command_line()
    {
        QTemporaryDir dir;
        MainWindow w;
        // Autosave starts with an interval of 3600 and the temporary folder as its place;
        // autosave_step is then called by hand instead of waiting for the timer.
        w.dxf_handler->start_autosave(3600, dir.path());
        // A folder where the recovery file should go.
        QVERIFY(QDir().mkpath(w.dxf_handler->autosave_path()));
        draw_line(w, {0, 0}, {1, 1});
        w.dxf_handler->autosave_step();
        QVERIFY2(w.last_message().startsWith(QString::fromUtf8("Échec de la sauvegarde automatique : ")),
                 qPrintable(w.last_message()));
        w.print_msg("-");
        // A second step with the same failure leaves the command line as it was, so the failure is
        // reported there once.
        w.dxf_handler->autosave_step();
        QCOMPARE(w.last_message(), QString("-"));
    }

    // The interval from the settings; 0 stops the writes and keeps the file.
    void autosave_follows_the_preferences()
    {
        settings::set_value("file/autosave_minutes", 0);
        {
            MainWindow w;
            QVERIFY(!w.dxf_handler->autosave_running());
        }
        // "0.001" minutes, stored as a string, is 0.06 s, so the file appears within the QTRY
        // timeout.
        settings::set_value("file/autosave_minutes", "0.001");
        MainWindow w;
        QVERIFY(w.dxf_handler->autosave_running());
        draw_line(w, {0, 0}, {2, 2});
        QTRY_VERIFY(QFile::exists(w.dxf_handler->autosave_path()));
        // The autosave does not clear the modified mark; the title keeps its "*".
        QCOMPARE(w.windowTitle(), "Sans titre*" + kApp);
        settings::set_value("file/autosave_minutes", 0);
        w.apply_preferences();
        QVERIFY(!w.dxf_handler->autosave_running());
        QVERIFY(QFile::exists(w.dxf_handler->autosave_path()));
        // The file is removed by hand because, as the recovery tests show, a window that finds it
        // at start asks about recovering it.
        QFile::remove(w.dxf_handler->autosave_path());
    }

private:
    // What an earlier run that ended abnormally left: a drawing of one line.
    QString write_recovery_file()
    {
        // A standalone Document and DXFHandler, with no window, write the file where a window will
        // look for it.
        Document doc;
        DXFHandler h(&doc);
        doc.add_line({0, 0}, {7, 3});
        doc.set_modified(true);
        // autosave_step writes into autosave_dir, so that folder is created first; the drawing is
        // marked modified before the step.
        QDir().mkpath(h.autosave_dir());
        h.autosave_step();
        return h.autosave_path();
    }
};

KORVEL_TEST_MAIN(TestFileActions)

}  // namespace test_file_actions

#include "test_file_actions.moc"
