// Answers, in order, the modal dialogs an action opens: file dialogs, message boxes, input and
// colour dialogs, found from a timer that also runs inside their own event loops.
#pragma once

#include <QColor>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <variant>
#include <vector>

namespace korvel::test {

class ModalScript : public QObject {
public:
    struct Seen {
        QString title;
        QString text;        // a box's text, a file dialog's name filters
        QString directory;   // where a file dialog opened
        QStringList choices; // an input dialog's list
        QString initial;     // an input dialog's value, a colour dialog's colour, as opened
    };

    ModalScript();
    // The next modal is a file dialog: choose `path`, or cancel when it is empty.
    ModalScript& file(const QString& path);
    ModalScript& box(QMessageBox::StandardButton button);
    // The next modal is an input dialog: enter or choose `value`, or cancel when it is null.
    ModalScript& input(const QString& value);
    // The next modal is a colour dialog: choose `color`, or cancel when it is invalid.
    ModalScript& color(const QColor& color);

    std::vector<Seen> seen;
    bool finished() const { return next_ >= steps_.size(); }

private:
    void poll();

    struct File {
        QString path;
    };
    struct Input {
        QString value;
    };
    std::vector<std::variant<File, QMessageBox::StandardButton, Input, QColor>> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
};

}  // namespace korvel::test
