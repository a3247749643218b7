// What a desktop user expects of the window: recent files, the last folder, files dropped on the
// window, the layout kept across sessions, the preferences dialog and the underlay menu entries.
#include "core/document.h"
#include "core/settings.h"
#include "core/support_env.h"
#include "file_io/dxf_handler.h"
#include "support_dialogs.h"
#include "tools/base_tool.h"
#include "ui/command_line.h"
#include "ui/main_window.h"
#include "ui/preferences_dialog.h"
#include "ui/recent_files.h"
#include "view/canvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QMimeData>
#include <QPainter>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"
#include <QTimer>
#include <QUrl>

namespace test_desktop {

using namespace korvel;
using test::ModalScript;

namespace {

// Writes a one-line drawing through a fresh Document and returns the same path, so it can sit
// inline in a declaration.
QString make_dxf(const QString& path)
{
    Document doc;
    doc.add_line({0, 0}, {10, 0});
    doc.save_dxf(path);
    return path;
}

// Emits aboutToShow as opening the menu would, then collects the data of each action that has any;
// actions without data are left out.
QStringList recent_entries(MainWindow& w)
{
    emit w.recent_menu->aboutToShow();
    QStringList out;
    for (QAction* a : w.recent_menu->actions())
        if (a->data().isValid()) out << a->data().toString();
    return out;
}

// Sends a drag over the drawing and its drop, as the window system does: to the widget under
// the cursor, from which Qt hands them to the first parent that takes drops.
bool drop(MainWindow& w, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QWidget* under = w.canvas->viewport();
    // The viewport's centre, carried by both events.
    const QPoint at = under->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(under, &enter);
    // As with a real drag, a refused enter means no drop is sent.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(under, &dropped);
    // True when some widget accepted the drop.
    return dropped.isAccepted();
}

// Whole text at once, then Return, as on the command line.
void type_command(MainWindow& w, const QString& text)
{
    w.command_line->input->setText(text);
    QTest::keyClick(w.command_line->input, Qt::Key_Return);
}

}  // namespace

// One QTemporaryDir serves every test function of the class; the tests use distinct file names
// inside it.
class TestDesktop : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Runs before every test function, so recent files and preferences written by one test start
    // from test::use_private_settings again in the next.
    void init() { test::use_private_settings(); }

    // with_recent puts the added path first and drops its earlier copy, matching /p/q/../b.dxf
    // with /p/b.dxf. It keeps ten paths at most.
    void the_recent_list_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("first") << QStringList{} << "/p/a.dxf" << QStringList{"/p/a.dxf"};
        QTest::newRow("newest first") << QStringList{"/p/a.dxf"} << "/p/b.dxf" << QStringList{"/p/b.dxf", "/p/a.dxf"};
        QTest::newRow("again moves up, once")
            << QStringList{"/p/a.dxf", "/p/b.dxf", "/p/c.dxf"} << "/p/b.dxf"
            << QStringList{"/p/b.dxf", "/p/a.dxf", "/p/c.dxf"};
        QTest::newRow("the same file by another road")
            << QStringList{"/p/a.dxf", "/p/b.dxf"} << "/p/q/../b.dxf" << QStringList{"/p/b.dxf", "/p/a.dxf"};
        QStringList ten, kept;
        for (int i = 0; i < 10; ++i) ten << QString("/p/%1.dxf").arg(i);
        kept = QStringList{"/p/new.dxf"} + ten.mid(0, 9);
        // Ten stored plus one new: the new path leads and the oldest, /p/9.dxf, falls off.
        QTest::newRow("ten at most, the oldest goes") << ten << "/p/new.dxf" << kept;
    }

    void the_recent_list()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, added);
        QFETCH(QStringList, after);
        // Removing the path just added gives back the rest of the list.
        QCOMPARE(with_recent(before, added), after);
        QCOMPARE(without_recent(after, added), after.mid(1));
    }

    // Opened and saved files join the File menu's list, which the next session finds again; the
    // open dialog starts in the folder of the last file.
    void opened_and_saved_files_are_remembered()
    {
        const QString a = make_dxf(dir.filePath("a.dxf"));
        QDir(dir.path()).mkpath("sub");
        const QString b = dir.filePath("sub/b.dxf");
        {
            // The first window opens a, then saves as b in sub, so the list is b then a and the
            // last folder is sub.
            MainWindow w;
            QVERIFY(w.open_path(a));
            ModalScript save;
            save.file(b);
            QVERIFY(w.action_save_dxf_as());
            QCOMPARE(recent_entries(w), (QStringList{b, a}));
            QCOMPARE(recent_files::last_folder(), dir.filePath("sub"));
        }
        // A second window, created after the first is destroyed, finds the same list.
        MainWindow w;
        QCOMPARE(recent_entries(w), (QStringList{b, a}));
        ModalScript open;
        // The open dialog gets an empty answer; only the folder it opened in is checked.
        open.file({});
        w.action_open_dxf();
        QVERIFY(open.finished());
        QCOMPARE(open.seen.at(0).directory, dir.filePath("sub"));
        // Reopened from the menu.
        const QList<QAction*> actions = w.recent_menu->actions();
        // Menu entries carry their path as data, which is how the entry for a is found.
        const auto entry = std::find_if(actions.begin(), actions.end(), [&](QAction* x) { return x->data() == a; });
        QVERIFY(entry != actions.end());
        (*entry)->trigger();
        QCOMPARE(w.dxf_handler->current_filepath.value_or(""), a);
        // Reopening a moves it back to the front.
        QCOMPARE(recent_entries(w), (QStringList{a, b}));
    }

    void a_missing_recent_file_is_told_and_removed()
    {
        const QString gone = make_dxf(dir.filePath("gone.dxf"));
        const QString kept = make_dxf(dir.filePath("kept.dxf"));
        recent_files::remember(kept);
        // gone is remembered last, so it heads the list before its file is deleted.
        recent_files::remember(gone);
        QFile::remove(gone);
        MainWindow w;
        ModalScript script;
        script.box(QMessageBox::Ok);
        // Opening a missing file shows a box naming it, drops it from the list and sets no current
        // file.
        w.open_recent(gone);
        QVERIFY(script.finished());
        QCOMPARE(script.seen.at(0).title, QString("Fichier introuvable"));
        QVERIFY(script.seen.at(0).text.contains(gone));
        QCOMPARE(recent_entries(w), QStringList{kept});
        QVERIFY(!w.dxf_handler->current_filepath);
    }

    void a_dropped_dxf_file_opens_after_the_question()
    {
        const QString file = make_dxf(dir.filePath("dropped.dxf"));
        MainWindow w;
        // A .txt drop is refused at the drag stage, before any question.
        QVERIFY(!drop(w, {QUrl::fromLocalFile(dir.filePath("notes.txt"))}));
        w.document->add_line({0, 0}, {1, 1});
        w.document->set_modified(true);
        {
            ModalScript refuse;
            refuse.box(QMessageBox::Cancel);
            // With unsaved changes a DXF drop asks first; Cancel makes the drop fail and keeps the
            // drawing.
            QVERIFY(!drop(w, {QUrl::fromLocalFile(file)}));
            QVERIFY(refuse.finished());
            QVERIFY(!w.dxf_handler->current_filepath);
        }
        ModalScript discard;
        discard.box(QMessageBox::Discard);
        // The http URL is passed over and the local file opens after Discard, then heads the
        // recent list.
        QVERIFY(drop(w, {QUrl("https://example.org/x.dxf"), QUrl::fromLocalFile(file)}));
        QVERIFY(discard.finished());
        QCOMPARE(w.dxf_handler->current_filepath.value_or(""), file);
        // The opened file's single line replaces the drawing.
        QCOMPARE(w.document->modelspace().entities().size(), std::size_t(1));
        QCOMPARE(recent_files::load().value(0), file);
    }

    void the_window_layout_comes_back_at_the_next_start()
    {
        QByteArray state;
        {
            MainWindow w;
            w.show();
            // The first window is resized, moved, has its layer dock moved left and its library
            // dock hidden, then closed.
            w.resize(900, 640);
            w.move(40, 30);
            w.removeDockWidget(w.layer_dock);
            w.addDockWidget(Qt::LeftDockWidgetArea, w.layer_dock);
            w.layer_dock->show();
            w.library_dock->hide();
            // Lets pending events run before the window closes.
            QTest::qWait(20);
            w.close();
        }
        // The second window must come back with the same size, the layer dock on the left, the
        // library dock hidden and the command dock shown.
        MainWindow w;
        w.show();
        QCOMPARE(w.size(), QSize(900, 640));
        QCOMPARE(w.dockWidgetArea(w.layer_dock), Qt::LeftDockWidgetArea);
        QVERIFY(!w.library_dock->isVisible());
        QVERIFY(w.command_dock->isVisible());
    }

    // Each preference the dialog writes is what its feature then uses.
    void the_dialog_writes_what_the_features_read()
    {
        // Every field is set and accepted; each value is then checked where its feature reads it:
        // canvas fields, the autosave timer, settings keys and the version written into a saved
        // file.
        MainWindow w;
        const QString saved = dir.filePath("version.dxf");
        {
            PreferencesDialog d(&w);
            QCOMPARE(d.windowTitle(), QString::fromUtf8("Préférences"));
            QCOMPARE(d.snap_tolerance->value(), 10.0);
            d.snap_tolerance->setValue(25);
            d.pick_tolerance->setValue(12);
            d.polar_step->setValue(15);
            d.tracking->setChecked(false);
            d.hover_highlight->setChecked(false);
            d.text_height->setValue(2.5);
            d.dim_text_height->setValue(3.5);
            d.hatch_pattern->setCurrentIndex(d.hatch_pattern->findData("BRICK"));
            d.hatch_scale->setValue(2);
            d.freehand_smoothing->setValue(7);
            d.units->setCurrentIndex(d.units->findData(4));
            d.autosave_minutes->setValue(10);
            d.dxf_version->setCurrentText("R2010");
            d.accept();
        }
        QCOMPARE(w.last_message(), QString::fromUtf8("Préférences appliquées."));
        QCOMPARE(w.canvas->snap_tolerance_px, 25.0);
        QCOMPARE(w.canvas->pick_tolerance_px, 12.0);
        QCOMPARE(w.canvas->polar_step, 15.0);
        QVERIFY(!w.canvas->tracking_enabled);
        QVERIFY(!w.canvas->hover_highlight);
        QVERIFY(w.dxf_handler->autosave_running());
        // Ten minutes in milliseconds: 10 × 60 × 1000 = 600000.
        QCOMPARE(w.dxf_handler->findChild<QTimer*>()->interval(), 10 * 60 * 1000);
        QCOMPARE(settings::get_real("draw/text_height"), 2.5);
        QCOMPARE(settings::get_real("draw/dim_text_height"), 3.5);
        QCOMPARE(settings::get_text("draw/hatch_pattern"), QString("BRICK"));
        QCOMPARE(settings::get_real("draw/hatch_scale"), 2.0);
        QCOMPARE(settings::get_int("draw/freehand_smoothing"), 7);
        QCOMPARE(settings::get_int("file/units"), 4);
        ModalScript save;
        save.file(saved);
        QVERIFY(w.action_save_dxf_as());
        QFile f(saved);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // R2010 shows up in the saved file as its version code AC1024.
        QVERIFY(f.readAll().contains("AC1024"));

        // A new window (the next start) opens the dialog on the stored values.
        MainWindow next;
        PreferencesDialog d(&next);
        QCOMPARE(next.canvas->snap_tolerance_px, 25.0);
        QCOMPARE(d.hatch_pattern->currentData().toString(), QString("BRICK"));
        QCOMPARE(d.dxf_version->currentText(), QString("R2010"));
        QCOMPARE(d.autosave_minutes->value(), 10);
        // New drawings start in the chosen unit; an opened file keeps its own.
        QCOMPARE(next.document->units(), 4);
        next.action_new();
        QCOMPARE(next.document->units(), 4);
        QVERIFY(!next.document->modified());
        next.open_path(saved);
        // The file saved earlier brings its own unit, 6, rather than the preference.
        QCOMPARE(next.document->units(), 6);
    }

    void autosave_at_zero_stops()
    {
        // Autosave is running in a new window; setting zero minutes shows Désactivée, and
        // accepting stops the timer and stores 0.
        MainWindow w;
        QVERIFY(w.dxf_handler->autosave_running());
        PreferencesDialog d(&w);
        d.autosave_minutes->setValue(0);
        QCOMPARE(d.autosave_minutes->text(), QString::fromUtf8("Désactivée"));
        d.accept();
        QVERIFY(!w.dxf_handler->autosave_running());
        QCOMPARE(settings::get_int("file/autosave_minutes"), 0);
    }

    // The keys that would take a field out of its range are refused as they are typed, and what
    // OK then writes stays in the range.
    void values_out_of_range_are_refused_in_the_dialog_data()
    {
        // Each row names the field, the keys typed over a full selection and the value left
        // afterwards. For snap, the 9 is accepted and the 5 that would make 95, above 40, is
        // refused.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("kept");
        QTest::newRow("snap tolerance above 40") << "snap" << "95" << 9.0;
        QTest::newRow("pick tolerance below 1") << "pick" << "0,5" << 5.0;
        QTest::newRow("angle above 90") << "angle" << "120" << 12.0;
        QTest::newRow("negative text height") << "text" << "-2" << 0.0;
    }

    void values_out_of_range_are_refused_in_the_dialog()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, kept);
        MainWindow w;
        PreferencesDialog d(&w);
        // Picks the spin box by the row's field name; any other name falls through to text height.
        QDoubleSpinBox* box = field == "snap" ? d.snap_tolerance
                              : field == "pick" ? d.pick_tolerance
                              : field == "angle" ? d.polar_step
                                                 : d.text_height;
        box->selectAll();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->value(), kept);
        d.accept();
        // The settings key that the same field writes on accept.
        const char* key = field == "snap" ? "snap/tolerance_px"
                          : field == "pick" ? "view/pick_tolerance_px"
                          : field == "angle" ? "snap/polar_step"
                                             : "draw/text_height";
        QCOMPARE(settings::get_real(key), kept);
    }

    void unknown_stored_choices_open_on_the_first_entry()
    {
        // Stored values missing from the combo boxes open on the first entry. Accepting writes
        // that entry's data: SOLID, shown as Aplat plein, and R12.
        settings::set_value("draw/hatch_pattern", "NO_SUCH");
        settings::set_value("file/dxf_version", "R14");
        MainWindow w;
        PreferencesDialog d(&w);
        QCOMPARE(d.hatch_pattern->currentText(), QString("Aplat plein"));
        QCOMPARE(d.dxf_version->currentText(), QString("R12"));
        d.accept();
        QCOMPARE(settings::get_text("draw/hatch_pattern"), QString("SOLID"));
        QCOMPARE(settings::get_text("file/dxf_version"), QString("R12"));
    }

    void restore_defaults_and_cancel()
    {
        // Settings, a theme value and a recent file are stored first, so the test can tell what
        // restore_defaults clears and what it keeps.
        settings::set_value("snap/tolerance_px", 30.0);
        settings::set_value("snap/modes", "endpoint");
        settings::set_value("file/dxf_version", "R12");
        QSettings().setValue("canvas/theme", "dark");
        recent_files::remember(dir.filePath("kept.dxf"));
        MainWindow w;
        {
            PreferencesDialog d(&w);
            d.snap_tolerance->setValue(3);
            // Rejecting writes nothing, so the stored 30 stays.
            d.reject();
            QCOMPARE(settings::get_real("snap/tolerance_px"), 30.0);
        }
        PreferencesDialog d(&w);
        d.snap_tolerance->setValue(3);
        const QString applied = QString::fromUtf8("Préférences appliquées.");
        const qsizetype before = w.command_line->log->toPlainText().count(applied);
        // restore_defaults also accepts the dialog and prints the applied message one more time.
        d.restore_defaults();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(w.command_line->log->toPlainText().count(applied), before + 1);
        QCOMPARE(w.last_message(), QString::fromUtf8("Préférences appliquées."));
        // Every key in the defaults table is removed from storage rather than written with its
        // default.
        for (const settings::SettingDef& def : settings::defaults())
            QVERIFY2(!QSettings().contains(def.key), def.key);
        QCOMPARE(settings::get_real("snap/tolerance_px"), 10.0);
        QCOMPARE(settings::get_text("file/dxf_version"), QString("R2018"));
        QCOMPARE(w.canvas->snap_tolerance_px, 10.0);
        // The canvas takes the defaults at once, including eight snap modes in place of the stored
        // endpoint alone.
        QCOMPARE(w.canvas->active_snap_modes.size(), 8);
        // Not preferences: the theme and the recent files stay.
        QCOMPARE(QSettings().value("canvas/theme").toString(), QString("dark"));
        QCOMPARE(recent_files::load().size(), 1);
    }

    void ctrl_comma_opens_the_dialog()
    {
        MainWindow w;
        QAction* entry = nullptr;
        // Scans every QAction of the window for the one bound to Ctrl+comma.
        for (QAction* a : w.findChildren<QAction*>())
            if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Comma)) entry = a;
        QVERIFY(entry && entry->isEnabled());
        QCOMPARE(entry->text(), QString::fromUtf8("Préférences..."));
        bool seen = false;
        // Runs inside the dialog's modal loop started by trigger; it notes the dialog and rejects
        // it so that trigger returns.
        QTimer::singleShot(0, &w, [&] {
            auto* d = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget());
            seen = d != nullptr;
            if (d) d->reject();
        });
        entry->trigger();
        QVERIFY(seen);
    }

    // The Insert menu's underlay: loaded (a refused file told), calibrated by two clicks and a
    // typed distance, gone with a new drawing.
    void the_underlay_from_the_window()
    {
        const QString image = dir.filePath("scan.png");
        // A 400 by 300 white PNG in the temporary folder serves as the image.
        QImage scan(400, 300, QImage::Format_RGB32);
        scan.fill(Qt::white);
        QVERIFY(scan.save(image));
        MainWindow w;
        {
            ModalScript script;
            script.box(QMessageBox::Ok);
            // A missing file fails with a box titled Image de fond and loads no underlay.
            QVERIFY(!w.load_underlay(dir.filePath("nothing.png")));
            QVERIFY(script.finished());
            QCOMPARE(script.seen.at(0).title, QString("Image de fond"));
            QVERIFY(!w.canvas->background->is_loaded());
        }
        // With no underlay loaded, the calibrate tool is refused and selection stays active.
        w.set_active_tool("calibrate_image");
        QCOMPARE(*w.active_tool, QString("selection"));
        {
            ModalScript script;
            script.file(image);
            w.action_load_underlay();
            QVERIFY(script.finished());
            // For a file dialog, ModalScript records the filter text in `text`.
            QCOMPARE(script.seen.at(0).text, QString("Images (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff)"));
        }
        QVERIFY(w.canvas->background->is_loaded());
        QCOMPARE(w.last_message(), QString::fromUtf8("Image chargée. Insertion ▸ Caler l'image pour la mettre à l'échelle."));
        w.set_active_tool("calibrate_image");
        QCOMPARE(*w.active_tool, QString("calibrate_image"));
        // Two clicks 200 units apart, then a typed 5, give a scale of 5 / 200, so the 400-wide
        // image becomes 10 wide.
        for (QPointF at : {QPointF(0, 0), QPointF(200, 0)}) {
            w.current_tool->mousePressEvent({at, at, Qt::LeftButton, Qt::LeftButton});
        }
        type_command(w, "5");
        QVERIFY(w.command_line->log->toPlainText().contains(QString::fromUtf8("Image calée : ")));
        QCOMPARE(*w.active_tool, QString("selection"));
        QCOMPARE(w.canvas->background->scene_rect().width(), 10.0);
        // Calibration ends with the dimension tooltip hidden.
        QVERIFY(!w.canvas->dim_tooltip->isVisible());

        // Clearing removes the underlay and prints a message.
        w.action_clear_underlay();
        QVERIFY(!w.canvas->background->is_loaded());
        QCOMPARE(w.last_message(), QString::fromUtf8("Image de fond retirée."));
        // An image dropped on the window becomes the underlay; a new drawing drops it.
        QVERIFY(drop(w, {QUrl::fromLocalFile(image)}));
        QVERIFY(w.canvas->background->is_loaded());
        // A new drawing also removes the dropped underlay.
        w.action_new();
        QVERIFY(!w.canvas->background->is_loaded());
    }
};

KORVEL_TEST_MAIN(TestDesktop)

}  // namespace test_desktop

#include "test_desktop.moc"
