#include "command_line.h"

#include "view/canvas.h"
#include "main_window.h"

#include "tools/base_tool.h"
#include "tools/tool_table.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace korvel {

namespace {

enum class Action { ZoomExtents, Undo, Redo, Erase, New, Open, Save, Help };

constexpr std::pair<std::string_view, Action> ACTION_WORDS[] = {
    {"ZE", Action::ZoomExtents}, {"ZOOM", Action::ZoomExtents},
    {"U", Action::Undo}, {"UNDO", Action::Undo}, {"ANNULER", Action::Undo},
    {"REDO", Action::Redo}, {"RETABLIR", Action::Redo},
    {"E", Action::Erase}, {"ERASE", Action::Erase}, {"SUPPR", Action::Erase},
    {"NEW", Action::New}, {"NOUVEAU", Action::New},
    {"OPEN", Action::Open}, {"OUVRIR", Action::Open},
    {"SAVE", Action::Save}, {"ENREGISTRER", Action::Save},
    {"?", Action::Help}, {"AIDE", Action::Help}, {"HELP", Action::Help},
};

template <class Value, std::size_t N>
std::optional<Value> look_up(const std::pair<std::string_view, Value> (&table)[N], const QString& word)
{
    const std::string key = word.toStdString();
    const auto it = std::find_if(std::begin(table), std::end(table), [&](const auto& p) { return p.first == key; });
    if (it == std::end(table)) return std::nullopt;
    return it->second;
}

}  // namespace

bool looks_like_input(const QString& text)
{
    if (text.contains(',') || text.contains('<')) return true;
    QString rest = text;
    rest.remove('.');
    qsizetype lead = 0;
    while (lead < rest.size() && (rest[lead] == '-' || rest[lead] == '@')) ++lead;
    rest = rest.mid(lead);
    return !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isDigit(); });
}

CommandLine::CommandLine(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QFont font("Consolas", 9);

    log = new QPlainTextEdit(this);
    log->setReadOnly(true);
    log->setMaximumHeight(100);
    log->setFont(font);
    layout->addWidget(log);

    input = new QLineEdit(this);
    input->setFont(font);
    input->setPlaceholderText(QString::fromUtf8(
        "Commande (L=Ligne, C=Cercle, R=Rect, P=Polyligne, O=Offset, ZE=Zoom, ? = aide) ou coordonnées x,y"));
    input->installEventFilter(this);
    layout->addWidget(input);
    connect(input, &QLineEdit::returnPressed, this, &CommandLine::on_return);
}

void CommandLine::print_msg(const QString& msg)
{
    log->appendPlainText(msg);
    log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
}

void CommandLine::say(const QString& msg)
{
    // Through the window, so that it knows the last message like any other.
    if (main_window) main_window->print_msg(msg);
    else print_msg(msg);
}

void CommandLine::on_return()
{
    const QString text = input->text().trimmed();
    if (text.isEmpty()) {
        // Return with nothing typed ends what the active tool has under way (a polyline), as
        // Return on the canvas does; the keys of the tool then reach it again.
        input->clear();
        Canvas* canvas = main_window ? main_window->canvas : nullptr;
        if (canvas && canvas->current_tool) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            key.setAccepted(false);
            if (canvas->current_tool->keyPressEvent(&key) || key.isAccepted()) canvas->setFocus();
        }
        return;
    }
    entered.append(text);
    recall_index = entered.size();
    print_msg("> " + text);
    input->clear();
    interpret(text);
}

void CommandLine::interpret(const QString& text)
{
    static const QRegularExpression blanks("\\s+");
    const QString cmd = text.section(blanks, 0, 0).toUpper();
    if (run_action(cmd)) return;
    if (const ToolInfo* tool = tool_for_command(std::string_view(cmd.toStdString()))) {
        if (main_window) main_window->set_active_tool(QString::fromUtf8(tool->name));
        return;
    }
    Canvas* canvas = main_window ? main_window->canvas : nullptr;
    // A grip being dragged takes the point before the tool does.
    if (canvas && canvas->overlay_point_typed(text)) {
        canvas->setFocus();
        return;
    }
    BaseTool* tool = canvas ? canvas->current_tool : nullptr;
    if (tool && tool->handle_command(text)) {
        // The canvas forwards typed characters here, so the next value is typed just the same,
        // while the tool's own keys (C to close a polyline, Return to end it) reach the tool.
        main_window->canvas->setFocus();
        return;
    }
    if (looks_like_input(text))
        say(QString::fromUtf8("Saisie « %1 » ignorée : aucun tracé en cours (démarrez un outil, puis saisissez le point).")
                      .arg(text));
    else
        say(QString::fromUtf8("Commande inconnue : « %1 ». Tapez ? pour la liste.").arg(cmd));
}

bool CommandLine::run_action(const QString& word)
{
    const auto action = look_up(ACTION_WORDS, word);
    if (!action) return false;
    if (!main_window) return true;
    switch (*action) {
    case Action::ZoomExtents:
        main_window->canvas->zoom_extents();
        say(QString::fromUtf8("Zoom étendu."));
        break;
    case Action::Undo: main_window->undo(); break;
    case Action::Redo: main_window->redo(); break;
    case Action::Erase: main_window->canvas->delete_selected(); break;
    case Action::New: main_window->action_new(); break;
    case Action::Open: main_window->action_open_dxf(); break;
    case Action::Save: main_window->action_save_dxf(); break;
    case Action::Help: main_window->action_show_help(); break;
    }
    return true;
}

void CommandLine::recall(int step)
{
    if (entered.isEmpty()) return;
    recall_index = std::clamp<qsizetype>(recall_index + step, 0, entered.size());
    input->setText(recall_index == entered.size() ? QString() : entered.at(recall_index));
}

bool CommandLine::drawing_key(const QKeyEvent& event) const
{
    // An empty entry has nothing to select, copy, cut or undo: Ctrl+A, Ctrl+C, Ctrl+Z... act on
    // the drawing, as they do from the canvas. Pasting text stays the entry's.
    return input->text().isEmpty() && (event.modifiers() & Qt::ControlModifier) &&
           event.key() != Qt::Key_Control && !event.matches(QKeySequence::Paste);
}

bool CommandLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != input) return QWidget::eventFilter(watched, event);
    const int key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride
                        ? static_cast<QKeyEvent*>(event)->key()
                        : 0;
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's Escape shortcut must not take the key from the entry, which clears itself first.
        if (key == Qt::Key_Escape) event->accept();
        // Claimed here, handed to the window's shortcuts below.
        if (drawing_key(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress && drawing_key(*static_cast<QKeyEvent*>(event)) && main_window &&
        main_window->handle_window_key(*static_cast<QKeyEvent*>(event)))
        return true;
    switch (key) {
    case Qt::Key_Up:
        recall(-1);
        return true;
    case Qt::Key_Down:
        recall(+1);
        return true;
    case Qt::Key_Escape:
        input->clear();
        if (main_window && main_window->canvas) main_window->canvas->escape();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

}  // namespace korvel
