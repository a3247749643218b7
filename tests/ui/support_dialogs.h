// Answers, in order, the modal dialogs an action opens: file dialogs and message boxes, found
// from a timer that also runs inside their own event loops.
#pragma once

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
    };

    ModalScript();
    // The next modal is a file dialog: choose `path`, or cancel when it is empty.
    ModalScript& file(const QString& path);
    ModalScript& box(QMessageBox::StandardButton button);

    std::vector<Seen> seen;
    bool finished() const { return next_ >= steps_.size(); }

private:
    void poll();

    struct File {
        QString path;
    };
    std::vector<std::variant<File, QMessageBox::StandardButton>> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
};

}  // namespace korvel::test
