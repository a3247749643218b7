/*
 * Answers the modal dialogs an action opens by polling, every 5 ms, the application's active modal
 * widget. A QTimer keeps firing inside a dialog's own exec loop, so the test code that opened the
 * dialog can stay blocked. Steps are queued through the chained file/box/input/color calls and
 * used strictly in order. A modal of a different kind than the next step is left open and the step
 * is kept. Each answered dialog appends what it showed, before any answer, to `seen`.
 */
#include "support_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>

namespace korvel::test {

ModalScript::ModalScript()
{
    // The timer runs from construction, so the script must exist, with its steps queued, before
    // the action that opens a dialog.
    connect(&timer_, &QTimer::timeout, this, &ModalScript::poll);
    timer_.start(5);
}

ModalScript& ModalScript::file(const QString& path)
{
    steps_.emplace_back(File{path});
    return *this;
}

ModalScript& ModalScript::box(QMessageBox::StandardButton button)
{
    steps_.emplace_back(button);
    return *this;
}

ModalScript& ModalScript::input(const QString& value)
{
    steps_.emplace_back(Input{value});
    return *this;
}

ModalScript& ModalScript::color(const QColor& color)
{
    steps_.emplace_back(color);
    return *this;
}

void ModalScript::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // With nothing modal open, or every step used, nothing is done; later dialogs are then left
    // for the test to handle.
    if (!modal || finished()) return;
    const auto step = steps_[next_];
    if (const auto* f = std::get_if<File>(&step)) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // A mismatch does not consume the step; the next tick tries again.
        if (!dialog) return;
        // The step is counted as used before the dialog is answered, so whatever closing the
        // dialog triggers sees the script already advanced.
        ++next_;
        seen.push_back({dialog->windowTitle(), dialog->nameFilters().join(";"), dialog->directory().absolutePath(), {}, {}});
        // An empty path means cancel.
        if (f->path.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(f->path);
            // QDialog's own accept: no overwrite question from the file dialog.
            static_cast<QDialog*>(dialog)->accept();
        }
        return;
    }
    if (const auto* in = std::get_if<Input>(&step)) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        if (!dialog) return;
        ++next_;
        // The initial value is recorded before setTextValue overwrites it.
        seen.push_back({dialog->windowTitle(), dialog->labelText(), {}, dialog->comboBoxItems(), dialog->textValue()});
        // A null string cancels, while an empty but non-null QString enters empty text.
        if (in->value.isNull()) {
            dialog->reject();
        } else {
            dialog->setTextValue(in->value);
            dialog->accept();
        }
        return;
    }
    if (const auto* c = std::get_if<QColor>(&step)) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        if (!dialog) return;
        ++next_;
        // The colour is recorded as QColor::name(), the "#rrggbb" form, as the dialog opened.
        seen.push_back({dialog->windowTitle(), {}, {}, {}, dialog->currentColor().name()});
        // A default-constructed, invalid QColor means cancel.
        if (c->isValid()) {
            dialog->setCurrentColor(*c);
            dialog->accept();
        } else {
            dialog->reject();
        }
        return;
    }
    // The only remaining alternative is a StandardButton, so the modal must be a message box.
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return;
    ++next_;
    seen.push_back({box->windowTitle(), box->text(), {}, {}, {}});
    // A button the box does not have leads to reject() instead of a click.
    if (QAbstractButton* b = box->button(std::get<QMessageBox::StandardButton>(step))) b->click();
    else box->reject();
}

}  // namespace korvel::test
