// The command line: the message log of the application and the keyboard entry of commands.
// A typed word starts a tool or runs an action; anything else goes to the active tool as a
// typed value or coordinate.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

class QKeyEvent;

namespace korvel {

class MainWindow;

// Whether a text that no tool took looks like a typed value or coordinate rather than a command.
bool looks_like_input(const QString& text);

class CommandLine : public QWidget {
    Q_OBJECT

public:
    explicit CommandLine(QWidget* parent = nullptr);

    MainWindow* main_window = nullptr;
    QPlainTextEdit* log;
    QLineEdit* input;
    // Entered texts, oldest first; the recall index equals their count when none is shown.
    QStringList entered;
    qsizetype recall_index = 0;

    void print_msg(const QString& msg);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_return();
    void say(const QString& msg);
    void interpret(const QString& text);
    bool run_action(const QString& word);
    void recall(int step);
    // A Ctrl key in the empty entry that belongs to the window's shortcuts.
    bool drawing_key(const QKeyEvent& event) const;
};

}  // namespace korvel
