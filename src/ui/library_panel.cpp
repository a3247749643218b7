/*
 * Builds the library dock's tree and turns clicks and the remove button into actions on the main
 * window. Each category of built-in blocks becomes an expanded top-level row; the drawing's own
 * blocks follow under "Mes blocs". Each leaf keeps the raw block name under Qt::UserRole and shows
 * a picture drawn from the block's definition in the drawing. Category rows carry no name, so
 * every handler that reads a row stops on them.
 */
#include "library_panel.h"

#include "main_window.h"

#include "core/block_commands.h"
#include "core/block_library.h"
#include "core/document.h"
#include "tools/insert_tool.h"
#include "view/block_picture.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvel {

namespace {

// Side of a picture in device-independent pixels; refresh multiplies it by the screen's pixel
// ratio so the drawn image stays sharp on high-density screens.
constexpr int PICTURE_SIZE = 40;
// A sheet of paper whatever the window's theme, as the symbol would be printed.
const QColor PICTURE_INK(32, 32, 32);
const QColor PICTURE_PAPER(246, 246, 242);

}  // namespace

QString readable_block_name(const QString& name)
{
    // Only the first "_" decides the prefix: for "ELEC_PRISE_16A" the cut is 4, "ELEC" matches,
    // and "PRISE_16A" becomes "PRISE 16A", then "Prise 16a". Any other prefix is kept, so
    // "DOOR_90" reads "Door 90".
    const qsizetype cut = name.indexOf('_');
    QString shown = name;
    if (cut >= 0 && (name.left(cut) == "ELEC" || name.left(cut) == "SHAPE")) shown = name.mid(cut + 1);
    shown.replace('_', ' ');
    // A bare "ELEC_" leaves nothing to capitalise, so the empty string is returned as it is.
    if (shown.isEmpty()) return shown;
    return shown.left(1).toUpper() + shown.mid(1).toLower();
}

LibraryPanel::LibraryPanel(MainWindow* main_window) : QWidget(main_window), main_window_(main_window)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* title = new QLabel(QString::fromUtf8("<b>Bibliothèque de composants</b>"), this);
    layout->addWidget(title);
    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(PICTURE_SIZE, PICTURE_SIZE));
    layout->addWidget(tree, 1);
    auto* buttons = new QHBoxLayout;
    create_button = new QPushButton(QString::fromUtf8("Créer depuis la sélection"), this);
    create_button->setToolTip(QString::fromUtf8("Transforme les objets sélectionnés en bloc réutilisable"));
    remove_button = new QPushButton("Retirer", this);
    remove_button->setToolTip(QString::fromUtf8("Retire le bloc de votre bibliothèque personnelle"));
    buttons->addWidget(create_button);
    buttons->addWidget(remove_button);
    layout->addLayout(buttons);

    connect(tree, &QTreeWidget::itemClicked, this, &LibraryPanel::on_item_clicked);
    connect(create_button, &QPushButton::clicked, this, [this] { main_window_->action_create_block(); });
    connect(remove_button, &QPushButton::clicked, this, &LibraryPanel::remove_current);
    refresh();
}

void LibraryPanel::refresh()
{
    tree->clear();
    const dxf::Drawing& drawing = main_window_->document->dxf_doc();
    const qreal ratio = devicePixelRatioF();
    auto add_category = [&](const QString& title, const QStringList& names) {
        auto* category = new QTreeWidgetItem(tree, QStringList{title});
        for (const QString& name : names) {
            auto* item = new QTreeWidgetItem(category, QStringList{readable_block_name(name)});
            item->setToolTip(0, name);
            item->setData(0, Qt::UserRole, name);
            // A listed block that the drawing does not define still gets its row, only without a
            // picture.
            if (const dxf::Layout* block = drawing.block(name.toStdString())) {
                QImage picture = block_picture(*block, QSize(PICTURE_SIZE, PICTURE_SIZE) * ratio, PICTURE_INK, PICTURE_PAPER);
                picture.setDevicePixelRatio(ratio);
                item->setIcon(0, QIcon(QPixmap::fromImage(picture)));
            }
        }
        category->setExpanded(true);
    };
    // Built-in categories come first; the personal category is added only when it has blocks, so
    // an empty "Mes blocs" never shows.
    for (const BlockCategory& category : get_available_blocks()) add_category(category.title, category.blocks);
    const QStringList mine = user_blocks(drawing);
    if (!mine.isEmpty()) add_category("Mes blocs", mine);
}

void LibraryPanel::on_item_clicked(QTreeWidgetItem* item)
{
    // A category row or a null item yields an empty name, and the click does nothing.
    const QString name = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (name.isEmpty()) return;
    // The tool is switched first and looked up afterwards; when the table has no such tool,
    // set_active_tool has already printed why and the block name is dropped.
    main_window_->set_active_tool("insert_block");
    const auto found = main_window_->tools.find("insert_block");
    if (found == main_window_->tools.end()) return;
    if (auto* tool = dynamic_cast<InsertBlockTool*>(found->second.get())) tool->set_block_name(name);
}

void LibraryPanel::remove_current()
{
    QTreeWidgetItem* item = tree->currentItem();
    const QString name = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (name.isEmpty()) return;
    const auto answer = QMessageBox::question(
        this, "Retirer le bloc",
        QString::fromUtf8("Retirer « %1 » de votre bibliothèque personnelle ?\nLes insertions déjà posées dans le "
                          "dessin sont conservées.")
            .arg(name));
    // Any answer but Yes, including closing the box, leaves the library as it was.
    if (answer != QMessageBox::Yes) return;
    BlockLibrary& library = main_window_->document->block_library();
    library.remove(name);
    // The tree is rebuilt before the report, so it shows the library as it stands whether or not
    // the removal worked.
    refresh();
    // A library that cannot be changed says why instead.
    if (const auto problem = library.take_problem()) main_window_->print_msg(*problem);
    else main_window_->print_msg(QString::fromUtf8("Bloc « %1 » retiré de la bibliothèque.").arg(name));
}

}  // namespace korvel
