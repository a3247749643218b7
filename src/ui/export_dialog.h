// The page setup: paper, orientation, fitted or imposed scale, the title block's fields, then
// the file written (PDF, PNG, JPEG, SVG) or the page printed through Qt's print dialog. One
// dialog for both, modal, for one use.
#pragma once

#include "view/exporter.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvel {

class MainWindow;

class ExportDialog : public QDialog {
    Q_OBJECT

public:
    explicit ExportDialog(MainWindow* window, bool printing = false);

    QComboBox* format_box = nullptr;
    QComboBox* orientation_box = nullptr;
    QComboBox* scale_box = nullptr;
    // Absent when printing.
    QComboBox* type_box = nullptr;
    QGroupBox* title_group = nullptr;
    QLineEdit* title_edit = nullptr;
    QLineEdit* author_edit = nullptr;
    QLineEdit* index_edit = nullptr;
    QLineEdit* date_edit = nullptr;
    QLabel* area_label = nullptr;
    QLabel* scale_note = nullptr;
    QPushButton* go_button = nullptr;

    PageSetup page_setup() const;
    // "À cette échelle, la page couvre environ 27.7 × 15.8 m.", or the fitted page's note.
    QString scale_note_text() const;

    // Asks for a file, writes it; closes on success, stays open after a refusal or a cancel.
    void export_file();
    // Qt's print dialog, then the page printed; closes once printed.
    void print();

private:
    // The settings kept for the next page once one came out, and the dialog closed.
    void succeeded(const QString& message);

    MainWindow* window_;
    bool printing_;
};

}  // namespace korvel
