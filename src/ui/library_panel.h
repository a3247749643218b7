// The "Bibliothèque" dock: the built-in symbols by category and the user's own blocks, each with
// a small picture of its content. A click arms the insertion tool with the block; two buttons make
// a block from the selection and take a block out of the personal library.
#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvel {

class MainWindow;

// The name a person reads: the "ELEC_" or "SHAPE_" prefix dropped, "_" made spaces, capitalised
// ("ELEC_PRISE_16A" reads "Prise 16a").
QString readable_block_name(const QString& name);

class LibraryPanel : public QWidget {
    Q_OBJECT

public:
    explicit LibraryPanel(MainWindow* main_window);

    QTreeWidget* tree = nullptr;
    QPushButton* create_button = nullptr;
    QPushButton* remove_button = nullptr;

    // Fills the tree again from the current drawing.
    void refresh();
    // Asks, then takes the current block out of the personal library.
    void remove_current();

private:
    void on_item_clicked(QTreeWidgetItem* item);

    MainWindow* main_window_;
};

}  // namespace korvel
