// The page setup dialog in the main window: its fields as a new page starts, the note on what an
// imposed scale covers, the export through the file dialog, its refusals and what it stores.
#include "core/document.h"
#include "core/settings.h"
#include "file_io/dxf_handler.h"
#include "support_dialogs.h"
#include "ui/command_line.h"
#include "ui/export_dialog.h"
#include "ui/main_window.h"
#include "view/canvas.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"
#include <QTimer>

namespace test_export_dialog {

using namespace korvel;
using test::ModalScript;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

class TestExportDialog : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        settings::reset();
    }

    void fields_of_a_new_page_data()
    {
        QTest::addColumn<bool>("printing");
        QTest::addColumn<QVariant>("stored_scale");
        QTest::addColumn<QVariant>("stored_title_block");
        QTest::addColumn<QString>("scale");
        QTest::newRow("export, nothing stored") << false << QVariant() << QVariant() << u("Ajuster à la page");
        QTest::newRow("print, 1:100 without title block") << true << QVariant(100.0) << QVariant(false) << "1:100";
        QTest::newRow("a scale not offered") << false << QVariant(75.0) << QVariant(true) << u("Ajuster à la page");
    }
    void fields_of_a_new_page()
    {
        QFETCH(bool, printing);
        QFETCH(QVariant, stored_scale);
        QFETCH(QVariant, stored_title_block);
        QFETCH(QString, scale);
        if (stored_scale.isValid()) settings::set_value("plot/scale", stored_scale);
        if (stored_title_block.isValid()) settings::set_value("plot/title_block", stored_title_block);
        qputenv("USERNAME", "lea");
        MainWindow w;
        ExportDialog d(&w, printing);
        QCOMPARE(d.windowTitle(), printing ? u("Impression") : u("Mise en page et export"));
        QCOMPARE(d.minimumWidth(), 420);
        QCOMPARE(d.format_box->currentText(), u("A4 (21,0 × 29,7 cm)"));
        QCOMPARE(d.format_box->count(), 6);
        QCOMPARE(d.orientation_box->currentText(), QString("Paysage"));
        QCOMPARE(d.scale_box->currentText(), scale);
        QCOMPARE(d.scale_box->count(), 12);
        QCOMPARE(d.title_group->isChecked(), stored_title_block.isValid() ? stored_title_block.toBool() : true);
        QCOMPARE(d.title_edit->text(), QString("Plan"));
        QCOMPARE(d.author_edit->text(), QString("lea"));
        QCOMPARE(d.index_edit->text(), QString("A"));
        QCOMPARE(d.date_edit->text(), QDate::currentDate().toString("dd/MM/yyyy"));
        QCOMPARE(d.type_box == nullptr, printing);
        if (!printing)
            QCOMPARE(d.type_box->currentText(), QString("PDF (*.pdf)"));
        QCOMPARE(d.go_button->text(), printing ? QString("Imprimer...") : QString("Exporter..."));
        QCOMPARE(d.area_label->text(), u("Aucune zone d'impression : tout le dessin sera sorti."));
        w.canvas->set_print_area(QRectF(0, 0, 5, 5));
        ExportDialog with_area(&w, printing);
        QCOMPARE(with_area.area_label->text(), u("Une zone d'impression est définie : elle sera utilisée."));
    }

    void the_title_is_the_file_name()
    {
        MainWindow w;
        w.dxf_handler->current_filepath = dir.filePath("maison dupont.dxf");
        QCOMPARE(ExportDialog(&w).title_edit->text(), QString("maison dupont"));
    }

    void scale_note_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<bool>("title");
        QTest::addColumn<QString>("note");
        QTest::newRow("m, title block") << 6 << "1:100" << true << u("À cette échelle, la page couvre environ 27.7 × 15.8 m.");
        QTest::newRow("m, no title block") << 6 << "1:100" << false << u("À cette échelle, la page couvre environ 27.7 × 19.0 m.");
        QTest::newRow("mm") << 4 << "1:100" << true << u("À cette échelle, la page couvre environ 27700.0 × 15800.0 mm.");
        QTest::newRow("fitted") << 6 << u("Ajuster à la page") << true << u("Le dessin sera ajusté à la page.");
    }
    // The note follows the scale, the paper and the title block as they change.
    void scale_note()
    {
        QFETCH(int, unit);
        QFETCH(QString, scale);
        QFETCH(bool, title);
        QFETCH(QString, note);
        MainWindow w;
        w.document->set_units(unit);
        ExportDialog d(&w);
        d.format_box->setCurrentIndex(1);
        d.orientation_box->setCurrentIndex(1);
        d.title_group->setChecked(!title);
        d.scale_box->setCurrentText(scale);
        d.format_box->setCurrentIndex(0);
        d.orientation_box->setCurrentIndex(0);
        d.title_group->setChecked(title);
        QCOMPARE(d.scale_note->text(), note);
    }

    // "plan" with the JPEG type writes plan.jpg; the scale and the title block are kept for the
    // next page, the command line tells where the file went, the dialog closes.
    void export_writes_and_remembers()
    {
        MainWindow w;
        emit w.document->entity_added(w.document->add_line({0, 0}, {10, 5}));
        ExportDialog d(&w);
        d.type_box->setCurrentIndex(2);
        d.scale_box->setCurrentText("1:50");
        d.title_group->setChecked(false);
        d.show();
        ModalScript script;
        script.file(dir.filePath("plan"));
        d.export_file();
        QVERIFY(script.finished());
        QCOMPARE(script.seen.at(0).title, QString("Exporter"));
        QCOMPARE(script.seen.at(0).text, QString("Image JPEG (*.jpg)"));
        QCOMPARE(QImageReader(dir.filePath("plan.jpg")).size(), QSize(3508, 2480));
        QVERIFY(!QFile::exists(dir.filePath("plan")));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(settings::get_real("plot/scale"), 50.0);
        QCOMPARE(settings::get_bool("plot/title_block"), false);
        QCOMPARE(w.last_message(), u("Fichier exporté : ") + dir.filePath("plan.jpg"));
    }

    // A file that cannot be written is told in a box; nothing is stored and the dialog stays.
    // A cancelled file dialog leaves the dialog open too.
    void refused_or_cancelled_export_stays()
    {
        MainWindow w;
        ExportDialog d(&w);
        d.scale_box->setCurrentText("1:20");
        d.show();
        ModalScript refused;
        refused.file(dir.filePath("absent/plan.pdf")).box(QMessageBox::Ok);
        d.export_file();
        QVERIFY(refused.finished());
        QCOMPARE(refused.seen.at(1).title, QString("Erreur d'exportation"));
        QVERIFY2(refused.seen.at(1).text.startsWith(u("Impossible d'exporter le fichier :\n")), qPrintable(refused.seen.at(1).text));
        QVERIFY(d.isVisible());
        QCOMPARE(settings::get_real("plot/scale"), 0.0);
        QVERIFY(!QDir(dir.filePath("absent")).exists());
        ModalScript cancelled;
        cancelled.file(QString());
        d.export_file();
        QVERIFY(cancelled.finished());
        QVERIFY(d.isVisible());
        QCOMPARE(settings::get_real("plot/scale"), 0.0);
    }

    // The File menu's entries open the dialog, for export or for printing.
    void menu_opens_the_dialog_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::newRow("export") << "Mise en page et Export..." << "Mise en page et export";
        QTest::newRow("print") << "Imprimer..." << "Impression";
    }
    void menu_opens_the_dialog()
    {
        QFETCH(QString, entry);
        QFETCH(QString, title);
        MainWindow w;
        QAction* action = nullptr;
        for (QAction* m : w.menuBar()->actions())
            if (m->text() == "Fichier")
                for (QAction* a : m->menu()->actions())
                    if (a->text() == entry) action = a;
        QVERIFY(action && action->isEnabled());
        QString seen;
        QTimer::singleShot(50, [&] {
            if (auto* d = qobject_cast<ExportDialog*>(QApplication::activeModalWidget())) {
                seen = d->windowTitle();
                d->reject();
            }
        });
        action->trigger();
        QCOMPARE(seen, title);
    }
};

KORVEL_TEST_MAIN(TestExportDialog)

}  // namespace test_export_dialog

#include "test_export_dialog.moc"
