// The Insertion menu's block entries: a selection made into a block kept in the personal library,
// and insertions exploded.
#include "main_window.h"

#include "library_panel.h"

#include "core/block_commands.h"
#include "core/document.h"
#include "core/logging.h"
#include "view/canvas.h"

#include "dxf/operations.h"

#include <QInputDialog>
#include <QMessageBox>

#include <exception>

namespace korvel {

namespace {

// The lower-left corner of the entity's extent; none when it has none.
std::optional<QPointF> lower_left(const dxf::Entity& e)
{
    try {
        if (const auto box = dxf::bounding_box(e)) return QPointF(box->min.x, box->min.y);
    } catch (const std::exception&) {
        // No extent to take a corner from.
    }
    return std::nullopt;
}

}  // namespace

// The base point is the current snap position if there is one, else the lower-left corner of the
// first selected entity, else the origin; the typed name is checked only after trimming, so Cancel
// or a blank name ends the action silently.
void MainWindow::action_create_block()
{
    const QString title = QString::fromUtf8("Créer un bloc");
    const std::vector<dxf::Entity*> selection = canvas->selected_entities();
    if (selection.empty()) {
        QMessageBox::information(this, title, QString::fromUtf8("Sélectionnez d'abord les objets à regrouper."));
        return;
    }
    bool ok = false;
    const QString wanted = QInputDialog::getText(this, title, "Nom du bloc :", QLineEdit::Normal, {}, &ok);
    if (!ok || wanted.trimmed().isEmpty()) return;
    const QPointF base = canvas->current_snap_pos.value_or(lower_left(*selection.front()).value_or(QPointF()));
    // Every later step, both messages included, uses the name returned here, not the typed text.
    const QString name = unique_block_name(document->dxf_doc(), wanted);
    canvas->add_command(std::make_unique<CreateBlockCommand>(document, name, base, selection));
    // Success is judged only by whether the block now exists in the drawing, so a refused command
    // stops here before anything goes to the library.
    if (!document->dxf_doc().block(name.toStdString())) return;   // refused: the canvas said why
    // Empty on success; otherwise it holds the library error, which picks the second message. A
    // library failure still leaves the block in the drawing.
    QString saved;
    try {
        document->block_library().save_block(document->dxf_doc(), name);
    } catch (const std::exception& error) {
        saved = QString::fromUtf8("Bibliothèque : ") + QString::fromUtf8(error.what());
        qCWarning(core_log).noquote() << saved;
    }
    // The panel is refreshed whether or not the save succeeded.
    if (library_panel) library_panel->refresh();
    if (saved.isEmpty()) print_msg(QString::fromUtf8("Bloc « %1 » créé et ajouté à votre bibliothèque.").arg(name));
    else print_msg(QString::fromUtf8("Bloc « %1 » créé dans le dessin seulement. %2").arg(name, saved));
}

void MainWindow::action_explode()
{
    std::size_t count = 0;
    auto command = explode_command(*document, canvas->selected_entities(), &count);
    if (!command) {
        print_msg(QString::fromUtf8("Sélectionnez un bloc à décomposer."));
        return;
    }
    canvas->add_command(std::move(command));
    print_msg(QString::number(count) + QString::fromUtf8(" bloc(s) décomposé(s)."));
}

void MainWindow::tell_library_problem()
{
    // Prints the problem only when take_problem returns one; otherwise nothing is shown.
    if (const auto problem = document->block_library().take_problem()) print_msg(*problem);
}

}  // namespace korvel
