// The command line: the message log of the application and the keyboard entry of commands.
// A typed word starts a tool or runs an action; anything else goes to the active tool as a
// typed value or coordinate.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <string_view>
#include <utility>

class QLineEdit;
class QPlainTextEdit;

namespace korvel {

class MainWindow;

// Command names, as typed in upper case, to the registry names of the tools they start.
inline constexpr std::pair<std::string_view, std::string_view> COMMAND_MAP[] = {
    {"L", "line"}, {"LINE", "line"}, {"LIGNE", "line"},
    {"P", "polyline"}, {"PL", "polyline"}, {"POLYLINE", "polyline"}, {"POLYLIGNE", "polyline"},
    {"C", "circle"}, {"CIRCLE", "circle"}, {"CERCLE", "circle"},
    {"R", "rectangle"}, {"RECT", "rectangle"}, {"RECTANGLE", "rectangle"},
    {"A", "arc"}, {"ARC", "arc"},
    {"M", "move"}, {"MOVE", "move"}, {"DEPLACER", "move"},
    {"CO", "copy"}, {"COPY", "copy"}, {"COPIER", "copy"},
    {"RO", "rotate"}, {"ROTATE", "rotate"}, {"ROTATION", "rotate"},
    {"MI", "mirror"}, {"MIRROR", "mirror"}, {"MIROIR", "mirror"},
    {"O", "offset"}, {"OFFSET", "offset"}, {"DECALER", "offset"},
    {"T", "text"}, {"TEXT", "text"}, {"TEXTE", "text"},
    {"DIM", "dimension"}, {"DIMENSION", "dimension"}, {"COTE", "dimension"},
    {"H", "hatch"}, {"HATCH", "hatch"}, {"HACHURE", "hatch"},
    {"S", "selection"}, {"SEL", "selection"}, {"ESC", "selection"},
    {"PA", "print_area"},
    {"IB", "insert_block"}, {"BLOC", "insert_block"},
    {"SH", "shape"}, {"FORME", "shape"},
    {"EL", "ellipse"}, {"ELLIPSE", "ellipse"},
    {"SPL", "spline"}, {"COURBE", "spline"},
    {"PT", "point"}, {"POINT", "point"},
    {"DL", "freehand"}, {"LIBRE", "freehand"},
    {"MES", "measure"}, {"MESURE", "measure"}, {"DIST", "measure"},
    {"RA", "fillet"}, {"RACCORD", "fillet"}, {"CONGE", "fillet"},
    {"CH", "chamfer"}, {"CHANFREIN", "chamfer"},
    {"EC", "scale"}, {"ECHELLE", "scale"},
    {"ET", "stretch"}, {"ETIRER", "stretch"},
    {"RES", "array"}, {"RESEAU", "array"},
    {"MR", "move_ref"},
    {"MT", "mtext"},
    {"DIMANG", "dim_angular"},
};

// The registry name of the tool a command name starts (the name in upper case).
std::optional<QString> tool_for_command(const QString& word);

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
};

}  // namespace korvel
