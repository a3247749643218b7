// The Edit menu's clipboard entries: copy, cut, paste at the cursor, duplicate.
#include "main_window.h"

#include "view/canvas.h"

namespace korvel {

namespace {

// The text is appended right after the number, so it carries its own leading space: 3 and "
// objet(s) copié(s)." give "3 objet(s) copié(s).".
QString count_and(std::size_t n, const char* what) { return QString::number(n) + QString::fromUtf8(what); }

}  // namespace

void MainWindow::action_copy()
{
    const std::vector<dxf::Entity*> selection = canvas->selected_entities();
    if (selection.empty()) {
        print_msg(QString::fromUtf8("Rien à copier."));
        return;
    }
    // The count reported is whatever copy returns, not the size of the selection.
    print_msg(count_and(clipboard.copy(selection), " objet(s) copié(s)."));
}

void MainWindow::action_cut()
{
    const std::vector<dxf::Entity*> selection = canvas->selected_entities();
    if (selection.empty()) {
        print_msg(QString::fromUtf8("Rien à couper."));
        return;
    }
    // When no command is returned, nothing is added and no message is printed; the count shown is
    // the size of the selection.
    if (auto command = clipboard.cut_command(*document, selection)) {
        canvas->add_command(std::move(command));
        print_msg(count_and(selection.size(), " objet(s) coupé(s)."));
    }
}

void MainWindow::action_paste()
{
    if (clipboard.is_empty()) {
        print_msg("Le presse-papiers est vide.");
        return;
    }
    // The snap position is passed as is and may be empty.
    if (auto command = clipboard.paste_command(*document, canvas->current_snap_pos)) {
        canvas->add_command(std::move(command));
        print_msg(QString::fromUtf8("Collé."));
    }
}

void MainWindow::action_duplicate()
{
    const std::vector<dxf::Entity*> selection = canvas->selected_entities();
    if (selection.empty()) {
        print_msg(QString::fromUtf8("Rien à dupliquer."));
        return;
    }
    // Ten screen pixels to the right and ten down.
    const double scale = canvas->transform().m11();
    // m11 is the horizontal scale in pixels per drawing unit, so a scale of 2 gives an offset of 5
    // units. The y offset is negative because the view flips y. A zero scale falls back to 1 unit.
    const double s = scale != 0 ? 10.0 / scale : 1.0;
    if (auto command = Clipboard::duplicate_command(*document, selection, QPointF(s, -s))) {
        canvas->add_command(std::move(command));
        print_msg(count_and(selection.size(), " objet(s) dupliqué(s)."));
    }
}

}  // namespace korvel
