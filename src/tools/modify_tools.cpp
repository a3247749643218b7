/*
 * Implements the tools that move, copy, rotate and mirror entities. Most of them first take the
 * current selection; when it is empty, they refuse and hand over to the selection tool. The first
 * click sets a base point or axis point and shows the ghost. Mouse moves then place the ghost
 * under a translation, rotation or reflection. The last click or a typed value clears the ghost,
 * records one command and returns to the selection tool. MoveReferenceTool instead steps through
 * PICK, REFERENCE and TARGET, letting entities be designated by clicks when nothing was selected
 * beforehand.
 */
#include "modify_tools.h"

#include "tools/draw_tools.h"

#include "core/history.h"
#include "core/transform_commands.h"
#include "core/clipboard.h"

#include "dxf/edits.h"

#include <QKeyEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace korvel {

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

dxf::Vec3 vec(QPointF p) { return {p.x(), p.y(), 0.0}; }

QString count_text(std::size_t n) { return QString::number(n); }

}  // namespace

// Returns the selection as it is; on an empty one it also warns and switches tools, and callers
// stop by testing the returned list for emptiness.
std::vector<dxf::Entity*> SelectionRequiredMixin::collect_selection(ToolContext& context, const QString& verb)
{
    std::vector<dxf::Entity*> selection = context.selected_entities();
    if (selection.empty()) {
        context.message("Erreur : sélectionnez des objets avant de " + verb + ".");
        context.set_active_tool("selection");
    }
    return selection;
}

// ---- The base point and the ghost

bool SelectionGhostTool::start()
{
    context->set_cursor(Qt::CrossCursor);
    // Resetting the base point makes each activation begin at the base-point click.
    base_point.reset();
    selected_entities = collect_selection(*context, verb_);
    return !selected_entities.empty();
}

void SelectionGhostTool::clear()
{
    context->clear_ghost();
    context->hide_dimension_tooltip();
    base_point.reset();
}

void SelectionGhostTool::deactivate()
{
    clear();
    selected_entities.clear();
}

bool SelectionGhostTool::take_base_point(const ToolEvent& event, const QString& prompt)
{
    // Once a base point exists it returns false, so the caller treats the click as the final one.
    if (base_point) return false;
    base_point = event.point;
    context->show_ghost(selected_entities);
    message(prompt);
    return true;
}

bool SelectionGhostTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool SelectionGhostTool::cancel()
{
    // Before the base point there is nothing pending to cancel. The selection is kept, so a new
    // base point can be clicked afterwards.
    if (!base_point) return false;
    clear();
    message(cancelled_);
    return true;
}

// ---- Move and copy

void DisplacementTool::activate()
{
    if (start()) message(verb_ + " : " + count_text(selected_entities.size()) + " objet(s). Cliquez le point de base.");
}

void DisplacementTool::mousePressEvent(const ToolEvent& event)
{
    // After a refused activation selected_entities is empty, and clicks are ignored.
    if (event.button != Qt::LeftButton || selected_entities.empty()) return;
    if (take_base_point(event, "Cliquez le point de destination.")) return;
    // The offset is taken before clear, which resets base_point. With base (2,3) and destination
    // (7,3), the offset is (5,0).
    const QPointF p = constrain(base_point, event.point, event);
    const QPointF offset = p - *base_point;
    clear();
    commit(offset);
    context->set_active_tool("selection");
}

void DisplacementTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!base_point) return;
    const QPointF p = constrain(base_point, event.point, event);
    context->place_ghost(QTransform::fromTranslate(p.x() - base_point->x(), p.y() - base_point->y()));
    context->show_dimension_tooltip(p, context->format_length(distance(*base_point, p)));
}

void MoveTool::commit(QPointF offset)
{
    context->add_command(std::make_unique<TranslateCommand>(document, selected_entities, offset.x(), offset.y()));
}

void CopyTool::commit(QPointF offset)
{
    const std::vector<dxf::Entity*> copies =
        copy_entities(*document, selected_entities, offset, [this](const QString& text) { message(text); });
    // When copy_entities returns no copies, no command is recorded; its messages reach the user
    // through the lambda.
    if (!copies.empty())
        context->add_command(std::make_unique<AddMultipleEntitiesCommand>(document, copies, QStringLiteral("Copie")));
}

// ---- Rotate

void RotateTool::activate()
{
    if (start()) message("Rotation : cliquez le point de base.");
}

void RotateTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton || selected_entities.empty()) return;
    if (take_base_point(event, "Tournez à la souris, cliquez pour valider (ou tapez l'angle en degrés).")) return;
    // The second click gives the angle from the base point toward the click.
    apply(direction_deg(*base_point, event.point));
}

void RotateTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!base_point) return;
    const double angle = direction_deg(*base_point, event.point);
    context->place_ghost(to_qtransform(dxf::rotation_about(vec(*base_point), angle)));
    context->show_dimension_tooltip(event.point, QString::number(angle, 'f', 1) + "deg");
}

bool RotateTool::handle_command(const QString& text)
{
    if (!base_point) return false;
    // A comma decimal is accepted: "45,5" becomes "45.5" before parsing. Text that is not a number
    // returns false and leaves the tool waiting.
    const auto angle = parse_number(QString(text).trimmed().replace(',', '.'));
    if (!angle) return false;
    apply(*angle);
    return true;
}

void RotateTool::apply(double angle_deg)
{
    // The base is copied because clear resets base_point before the command needs it.
    const QPointF base = *base_point;
    clear();
    // An angle of practically zero records nothing, but the tool still hands over to the selection
    // tool.
    if (!selected_entities.empty() && std::abs(angle_deg) > 1e-9) {
        context->add_command(std::make_unique<RotateCommand>(document, selected_entities, base, angle_deg));
        message("Rotation de " + QString::number(angle_deg, 'f', 2) + " deg appliquée.");
    }
    context->set_active_tool("selection");
}

// ---- Mirror

void MirrorTool::activate()
{
    p1.reset();
    context->set_cursor(Qt::CrossCursor);
    selected_entities = collect_selection(*context, "appliquer une symétrie");
    if (!selected_entities.empty()) message("Miroir : cliquez sur le premier point de l'axe de symétrie.");
}

void MirrorTool::clear()
{
    context->clear_ghost();
    context->clear_preview();
    p1.reset();
}

void MirrorTool::deactivate()
{
    clear();
    selected_entities.clear();
}

void MirrorTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton || selected_entities.empty()) return;
    // The first click sets the axis start and shows a zero-length axis preview along with the
    // ghost, which mouse moves then reflect.
    if (!p1) {
        p1 = event.point;
        QPainterPath axis(*p1);
        axis.lineTo(*p1);
        context->show_preview(axis);
        context->show_ghost(selected_entities);
        message("Miroir : cliquez sur le deuxième point de l'axe.");
        return;
    }
    const QPointF a = *p1, b = constrain(p1, event.point, event);
    clear();
    // Coincident axis points define no axis. clear has already reset p1 and hidden the ghost, so
    // the selection is kept and the next click starts a new axis.
    if (distance(a, b) < 1e-9) {
        message("Miroir : axe de longueur nulle.");
        return;
    }
    context->add_command(std::make_unique<MirrorCommand>(document, selected_entities, a, b));
    message("Symétrie appliquée.");
    context->set_active_tool("selection");
}

void MirrorTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!p1) return;
    const QPointF b = constrain(p1, event.point, event);
    QPainterPath axis(*p1);
    axis.lineTo(b);
    context->show_preview(axis);
    // The ghost shows the result as long as the axis has a direction.
    if (distance(*p1, b) >= 1e-9) context->place_ghost(to_qtransform(dxf::reflection(vec(*p1), vec(b))));
}

bool MirrorTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool MirrorTool::cancel()
{
    // Only an axis under way can be cancelled; the selection stays for a new axis.
    if (!p1) return false;
    clear();
    message("Symétrie annulée.");
    return true;
}

// ---- Move by reference

void MoveReferenceTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    base_point.reset();
    // No refusal here: an empty selection leads to the PICK stage instead.
    entities = context->selected_entities();
    if (!entities.empty()) {
        stage = REFERENCE;
        message("Déplacer : " + count_text(entities.size()) +
                " objet(s) déjà sélectionné(s). Cliquez le point de référence.");
    } else {
        stage = PICK;
        message("Déplacer : cliquez les objets à déplacer, puis Entrée (ou clic droit) pour valider.");
    }
}

void MoveReferenceTool::clear()
{
    context->clear_ghost();
    context->hide_dimension_tooltip();
    entities.clear();
    base_point.reset();
    stage = PICK;
}

void MoveReferenceTool::deactivate() { clear(); }

// Clicking an entity already retained removes it, and the view's selection is kept in step with
// the list.
void MoveReferenceTool::toggle(dxf::Entity* entity)
{
    const auto it = std::find(entities.begin(), entities.end(), entity);
    const bool was_in = it != entities.end();
    if (was_in) entities.erase(it);
    else entities.push_back(entity);
    context->set_entity_selected(entity, !was_in);
}

void MoveReferenceTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    switch (stage) {
    case PICK:
        // Picking uses event.raw, while the reference and target clicks use event.point.
        if (dxf::Entity* e = context->entity_under(event.raw)) {
            toggle(e);
            message(count_text(entities.size()) + " objet(s) retenu(s). Entrée pour valider.");
        } else {
            message("Aucun objet à cet endroit.");
        }
        return;
    case REFERENCE:
        base_point = event.point;
        stage = TARGET;
        context->show_ghost(entities);
        message(QString::fromUtf8("Cliquez la destination, ou tapez un déplacement (@3,0 · 5<90 · une distance)."));
        return;
    case TARGET: {
        const QPointF p = constrain(base_point, event.point, event);
        const QPointF d = p - *base_point;
        // The list is copied because clear empties entities before the command is built.
        const std::vector<dxf::Entity*> moved = entities;
        clear();
        // A zero displacement records no command, yet the tool still hands over to the selection
        // tool.
        if (!moved.empty() && (d.x() != 0 || d.y() != 0)) {
            context->add_command(std::make_unique<TranslateCommand>(document, moved, d.x(), d.y()));
            message(count_text(moved.size()) + " objet(s) déplacé(s).");
        }
        context->set_active_tool("selection");
        return;
    }
    }
}

void MoveReferenceTool::mouseMoveEvent(const ToolEvent& event)
{
    if (stage != TARGET || !base_point) return;
    const QPointF p = constrain(base_point, event.point, event);
    context->place_ghost(QTransform::fromTranslate(p.x() - base_point->x(), p.y() - base_point->y()));
    context->show_dimension_tooltip(p, length_and_direction(*context, *base_point, p));
}

// Only from PICK with at least one entity; Enter with nothing retained returns false and does
// nothing.
bool MoveReferenceTool::validate_designation()
{
    if (stage != PICK || entities.empty()) return false;
    stage = REFERENCE;
    message(count_text(entities.size()) + " objet(s) retenu(s). Cliquez le point de référence (accrochage actif).");
    return true;
}

bool MoveReferenceTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return validate_designation();
    return cancel_on_escape(event);
}

// Validates the designation when possible; otherwise cancels, which returns false when there is
// nothing to cancel.
bool MoveReferenceTool::finish()
{
    if (validate_designation()) return true;
    return cancel();
}

bool MoveReferenceTool::cancel()
{
    // Otherwise it also clears the view's selection, including entities toggled during PICK.
    if (stage == PICK && entities.empty()) return false;
    clear();
    context->clear_selection();
    message("Déplacement annulé.");
    return true;
}

}  // namespace korvel
