// The library panel and the Insertion menu's block entries as a user works them: the symbols and
// the user's blocks with their pictures, a block made from the selection and kept in the personal
// library, a block armed for insertion, removed from the library, insertions exploded, and a
// damaged library told once.
#include "core/block_library.h"
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"
#include "tools/insert_tool.h"
#include "ui/library_panel.h"
#include "ui/main_window.h"
#include "ui/support_dialogs.h"
#include "ui/support_tools.h"
#include "view/canvas.h"

#include "dxf/reader.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include "test_main.h"
#include <QTreeWidget>

namespace test_library_panel {

using namespace korvel;

namespace {

// The tree as "category/readable name" lines.
QStringList listed(const LibraryPanel& panel)
{
    // Each category is listed followed by its children as "category/name", so a missing category
    // or a block under the wrong one both change the list.
    QStringList out;
    for (int i = 0; i < panel.tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* category = panel.tree->topLevelItem(i);
        out << category->text(0);
        for (int j = 0; j < category->childCount(); ++j) out << category->text(0) + "/" + category->child(j)->text(0);
    }
    return out;
}

// Searches only the second level and matches the block name kept under Qt::UserRole, not the shown
// text; null when absent, which tests use to check a removal.
QTreeWidgetItem* item_named(const LibraryPanel& panel, const QString& block)
{
    for (int i = 0; i < panel.tree->topLevelItemCount(); ++i)
        for (int j = 0; j < panel.tree->topLevelItem(i)->childCount(); ++j)
            if (panel.tree->topLevelItem(i)->child(j)->data(0, Qt::UserRole).toString() == block)
                return panel.tree->topLevelItem(i)->child(j);
    return nullptr;
}

// How many pixels of the item's picture are drawn in ink, darker than the paper.
int inked_pixels(const QTreeWidgetItem* item)
{
    // Renders the icon at 40×40 and counts pixels whose grey level is below 160; tests require
    // more than 40 to show a picture was drawn and is not blank.
    const QImage image = item->icon(0).pixmap(QSize(40, 40)).toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 160;
    return n;
}

// Only the INSERT entities of model space, the placed block references, in model space order.
std::vector<dxf::Entity*> inserts(Document& doc)
{
    std::vector<dxf::Entity*> out;
    for (dxf::Entity* e : doc.modelspace().entities())
        if (e->type() == "INSERT") out.push_back(e);
    return out;
}

// A line drawn, selected and made into the block "PORTE" by the Insertion menu's action.
void block_from_a_line(MainWindow& w)
{
    Document& doc = *w.document;
    // The line goes through history and is selected before the action, since a block is made from
    // the selection; "porte" is typed in lower case and the block comes out as "PORTE".
    dxf::Entity* a = doc.add_line({0, 0}, {10, 0});
    doc.history().add_command(std::make_unique<AddEntityCommand>(&doc, a));
    w.canvas->set_entity_selected(a, true);
    test::ModalScript name;
    name.input("porte");
    w.action_create_block();
    QVERIFY(name.finished());
}

}  // namespace

class TestLibraryPanel : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before all tests, while init below runs before each.
    void initTestCase() { test::use_private_settings(); }
    // Each test starts without a personal library file, so a block saved by one test cannot appear
    // in the next.
    void init() { QFile::remove(default_library_path()); }

    void readable_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // Per these rows, the prefixes ELEC_ and SHAPE_ are dropped while MUR_ is kept,
        // underscores become spaces and only the first letter stays upper case, accents included:
        // "PORTE_D'ENTRÉE" becomes "Porte d'entrée".
        QTest::newRow("symbol") << "ELEC_PRISE_16A" << "Prise 16a";
        QTest::newRow("one word") << "ELEC_INTERRUPTEUR" << "Interrupteur";
        QTest::newRow("accents") << QString::fromUtf8("PORTE_D'ENTRÉE") << QString::fromUtf8("Porte d'entrée");
        QTest::newRow("shape") << "SHAPE_CIRCLE" << "Circle";
        QTest::newRow("other prefix kept") << "MUR_PORTEUR" << "Mur porteur";
    }

    void readable_names()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(readable_block_name(name), shown);
    }

    void a_new_drawing_lists_the_symbols_with_their_pictures()
    {
        MainWindow w;
        const LibraryPanel& panel = *w.library_panel;
        // With no personal library only the Électricité category and its two symbols are listed,
        // without a "Mes blocs" category.
        QCOMPARE(listed(panel), QStringList({QString::fromUtf8("Électricité"), QString::fromUtf8("Électricité/Prise 16a"),
                                             QString::fromUtf8("Électricité/Interrupteur")}));
        QTreeWidgetItem* socket = item_named(panel, "ELEC_PRISE_16A");
        QCOMPARE(socket->toolTip(0), QString("ELEC_PRISE_16A"));
        QVERIFY(inked_pixels(socket) > 40);
        QVERIFY(w.library_dock->widget() == w.library_panel);
    }

    void a_block_made_from_the_selection_is_kept_in_the_library()
    {
        {
            // This window is scoped so it is destroyed before the second one opens, which must
            // then read the block back from the library file.
            MainWindow w;
            test::show_for_input(w);
            Document& doc = *w.document;
            // Nothing selected: told, and nothing asked.
            test::ModalScript refusal;
            refusal.box(QMessageBox::Ok);
            // With nothing selected the panel's button only shows a box, answered Ok from the
            // script, and asks for no name.
            w.library_panel->create_button->click();
            QVERIFY(refusal.finished());
            QCOMPARE(refusal.seen.front().text, QString::fromUtf8("Sélectionnez d'abord les objets à regrouper."));

            dxf::Entity* a = doc.add_line({0, 0}, {10, 0});
            dxf::Entity* b = doc.add_circle({5, 5}, 3);
            doc.history().add_command(std::make_unique<AddMultipleEntitiesCommand>(&doc, std::vector<dxf::Entity*>{a, b}));
            w.canvas->set_entity_selected(a, true);
            w.canvas->set_entity_selected(b, true);
            test::ModalScript name;
            name.input("porte");
            w.library_panel->create_button->click();
            QVERIFY(name.finished());
            QCOMPARE(w.last_message(), QString::fromUtf8("Bloc « PORTE » créé et ajouté à votre bibliothèque."));
            QCOMPARE(doc.history().undo_label(), QString::fromUtf8("Création de bloc"));
            // One insertion of the new block is placed, undoable as the single step "Création de
            // bloc".
            QCOMPARE(inserts(doc).size(), std::size_t(1));
            QVERIFY(item_named(*w.library_panel, "PORTE"));
            QVERIFY(listed(*w.library_panel).contains("Mes blocs/Porte"));
            // The library file on disk already holds the block before the window closes.
            QVERIFY(dxf::read_file(default_library_path().toStdString())->block("PORTE"));
        }
        // After a restart the block is there, with its picture.
        MainWindow again;
        QTreeWidgetItem* door = item_named(*again.library_panel, "PORTE");
        QVERIFY(door);
        QCOMPARE(door->toolTip(0), QString("PORTE"));
        QVERIFY(inked_pixels(door) > 40);
    }

    void a_clicked_block_is_inserted_at_each_click()
    {
        MainWindow w;
        test::show_for_input(w);
        // Emitting itemClicked stands for a click on the symbol; it arms the insert tool, and the
        // ghost preview appears once the mouse moves over the canvas.
        w.library_panel->tree->itemClicked(item_named(*w.library_panel, "ELEC_PRISE_16A"), 0);
        QCOMPARE(w.active_tool, QString("insert_block"));
        auto* tool = dynamic_cast<InsertBlockTool*>(w.tools.at("insert_block").get());
        QCOMPARE(tool->block_name, QString("ELEC_PRISE_16A"));
        test::mouse_move(*w.canvas, {200, 200});
        QVERIFY(w.canvas->ghost);
        // The tool stays armed between clicks, so three clicks give three insertions and three
        // history steps; Escape returns to selection and drops the ghost.
        for (int i = 0; i < 3; ++i) test::click(*w.canvas, {100 + 60 * i, 200});
        QCOMPARE(inserts(*w.document).size(), std::size_t(3));
        QCOMPARE(w.document->history().undo_stack.size(), std::size_t(3));
        QCOMPARE(w.document->history().undo_label(), QString("Bloc"));
        test::key(w, Qt::Key_Escape);
        QCOMPARE(w.active_tool, QString("selection"));
        QVERIFY(!w.canvas->ghost);

        // One exploded: one step, two pieces in its place.
        w.canvas->set_entity_selected(inserts(*w.document).front(), true);
        w.action_explode();
        QCOMPARE(w.last_message(), QString::fromUtf8("1 bloc(s) décomposé(s)."));
        // Two insertions remain beside the exploded one's pieces, and 4 entities in all means the
        // symbol broke into two pieces.
        QCOMPARE(inserts(*w.document).size(), std::size_t(2));
        QCOMPARE(w.document->modelspace().entities().size(), std::size_t(4));
        w.canvas->clear_selection();
        // With the selection cleared the action only reports that a block must be selected.
        w.action_explode();
        QCOMPARE(w.last_message(), QString::fromUtf8("Sélectionnez un bloc à décomposer."));
    }

    void a_removed_block_stays_until_another_drawing()
    {
        MainWindow w;
        Document& doc = *w.document;
        block_from_a_line(w);

        w.library_panel->tree->setCurrentItem(item_named(*w.library_panel, "PORTE"));
        test::ModalScript confirm;
        confirm.box(QMessageBox::Yes);
        // Yes confirms; the file loses the block at once while the tree keeps it for the open
        // drawing, until new_document removes it and the emptied "Mes blocs" category.
        w.library_panel->remove_button->click();
        QVERIFY(confirm.finished());
        QCOMPARE(confirm.seen.front().title, QString("Retirer le bloc"));
        QCOMPARE(w.last_message(), QString::fromUtf8("Bloc « PORTE » retiré de la bibliothèque."));
        QVERIFY(!dxf::read_file(default_library_path().toStdString())->block("PORTE"));
        QVERIFY(listed(*w.library_panel).contains("Mes blocs/Porte"));
        doc.new_document();
        QVERIFY(!item_named(*w.library_panel, "PORTE"));
        QVERIFY(!listed(*w.library_panel).contains("Mes blocs"));
    }

    void a_damaged_library_is_told_once_and_left_as_it_is()
    {
        QVERIFY(QDir().mkpath(QFileInfo(default_library_path()).absolutePath()));
        // The text stops right after a BLOCK start, so the file cannot be read as a whole drawing.
        const QByteArray damaged("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n");
        {
            QFile f(default_library_path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        MainWindow w;
        QVERIFY2(w.last_message().startsWith(QString::fromUtf8("Bibliothèque illisible : ")), qPrintable(w.last_message()));
        // A new drawing replaces the warning with "Document chargé.", so the damaged library is
        // reported only at startup.
        w.document->new_document();
        QCOMPARE(w.last_message(), QString::fromUtf8("Document chargé."));

        block_from_a_line(w);
        // With the library unreadable the block is made in the drawing only, and the file must
        // keep its damaged bytes exactly.
        QVERIFY(w.last_message().startsWith(QString::fromUtf8("Bloc « PORTE » créé dans le dessin seulement.")));
        QVERIFY(item_named(*w.library_panel, "PORTE"));
        QFile f(default_library_path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), damaged);
    }
};

KORVEL_TEST_MAIN(TestLibraryPanel)

}  // namespace test_library_panel

#include "test_library_panel.moc"
