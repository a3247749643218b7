/*
 * Implements three tools that edit the drawing, each recording at most one undo step through
 * `add_command` and mostly ending by activating the selection tool. Scale takes a fixed point,
 * then a reference length that stands for factor 1, then a click or a typed factor. Stretch needs
 * no selection: it frames a window in two clicks, collects the affected vertices from the whole
 * document, then takes a base point and a target. Array does all its work in `activate`, turning
 * asked-for parameters into copies of the selection.
 */
#include "transform_tools.h"

#include "core/document.h"
#include "core/history.h"
#include "core/transform_commands.h"

#include <QKeyEvent>
#include <QPainterPath>

#include <cmath>
#include <memory>

namespace korvel {

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

QString four_decimals(double value) { return QString::number(value, 'f', 4); }

}  // namespace

// ---- Scale

void ScaleTool::activate()
{
    // Drops any reference length left from an earlier run, so scaling restarts from the
    // fixed-point stage.
    reference.reset();
    if (start()) message(QString::fromUtf8("Échelle : cliquez le point fixe."));
}

void ScaleTool::deactivate()
{
    reference.reset();
    SelectionGhostTool::deactivate();
}

bool ScaleTool::cancel()
{
    reference.reset();
    return SelectionGhostTool::cancel();
}

// The factor is the cursor's distance to the fixed point over the reference length. With a
// reference of 20 and the cursor 50 away, the factor is 2.5. The 1e-6 floor keeps the ghost from
// collapsing when the cursor sits on the fixed point. This needs both `base_point` and `reference`
// to be set.
double ScaleTool::factor_at(QPointF at) const { return std::max(distance(*base_point, at) / *reference, 1e-6); }

void ScaleTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton || selected_entities.empty()) return;
    if (take_base_point(event, QString::fromUtf8("Cliquez un point de référence (il vaudra l'échelle 1), ou tapez "
                                                 "directement le facteur.")))
        return;
    if (!reference) {
        const double length = distance(*base_point, event.point);
        // The reference becomes a divisor in `factor_at`, so a near-zero length is refused and the
        // tool stays at this stage.
        if (length < 1e-9) {
            message(QString::fromUtf8("Point de référence trop proche du point fixe."));
            return;
        }
        reference = length;
        message(QString::fromUtf8("Déplacez pour régler l'échelle, cliquez pour valider."));
        return;
    }
    // Third click: the factor at the clicked point is applied.
    apply(factor_at(event.point));
}

void ScaleTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!base_point) return;
    // Between the fixed point and the reference, only the distance is shown.
    if (!reference) {
        context->show_dimension_tooltip(event.point, QString::fromUtf8("Référence : ") +
                                                         context->format_length(distance(*base_point, event.point)));
        return;
    }
    const double factor = factor_at(event.point);
    // Qt applies the last call first: shift the fixed point to the origin, scale, then shift back.
    // With the base at (10,0) and a factor of 2, the point (15,0) maps to (20,0), while the base
    // itself stays put.
    context->place_ghost(QTransform::fromTranslate(base_point->x(), base_point->y())
                             .scale(factor, factor)
                             .translate(-base_point->x(), -base_point->y()));
    context->show_dimension_tooltip(event.point, QString::fromUtf8("× ") + four_decimals(factor));
}

bool ScaleTool::handle_command(const QString& text)
{
    // Before the fixed point exists, typed text is left unhandled by returning false.
    if (!base_point) return false;
    const auto factor = parse_value(text);
    if (!factor) return false;
    // A zero or negative factor is refused but still reported as handled, so the text is consumed.
    if (*factor <= 0) {
        message(QString::fromUtf8("Le facteur doit être positif."));
        return true;
    }
    apply(*factor);
    return true;
}

void ScaleTool::apply(double factor)
{
    const QPointF base = *base_point;
    clear();
    reference.reset();
    // A factor within 1e-9 of 1 records no undo step, yet the selection tool is still activated
    // below.
    if (!selected_entities.empty() && std::abs(factor - 1) > 1e-9) {
        context->add_command(std::make_unique<ScaleCommand>(document, selected_entities, base, factor));
        message(QString::fromUtf8("Échelle × %1 appliquée.").arg(four_decimals(factor)));
    }
    context->set_active_tool("selection");
}

// ---- Stretch

void StretchTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    reset();
    message(QString::fromUtf8("Étirer : encadrez les sommets à déplacer (cliquez deux coins)."));
}

void StretchTool::reset()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    stage = WINDOW;
    window_origin.reset();
    base_point.reset();
    changes.clear();
}

void StretchTool::deactivate() { reset(); }

bool StretchTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool StretchTool::cancel()
{
    // At the first stage with no corner clicked there is nothing to cancel, and false reports
    // that.
    if (stage == WINDOW && !window_origin) return false;
    reset();
    message(QString::fromUtf8("Étirement annulé."));
    return true;
}

void StretchTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    if (stage == WINDOW && !window_origin) {
        window_origin = event.point;
        message(QString::fromUtf8("Cliquez le coin opposé."));
        return;
    }
    if (stage == WINDOW) {
        // Normalizing lets the two corners be clicked in any order.
        const QRectF window = QRectF(*window_origin, event.point).normalized();
        context->clear_preview();
        window_origin.reset();
        changes = collect_stretch(*document, window);
        // With nothing caught, the stage stays WINDOW and the origin is already cleared, so the
        // next click starts a new window.
        if (changes.empty()) {
            message(QString::fromUtf8("Étirer : aucun sommet dans la fenêtre."));
            return;
        }
        stage = BASE;
        message(QString::fromUtf8("%1 objet(s) concerné(s). Cliquez le point de base.").arg(changes.size()));
        return;
    }
    if (stage == BASE) {
        base_point = event.point;
        stage = TARGET;
        message(QString::fromUtf8("Cliquez la destination (ou tapez @dx,dy)."));
        return;
    }
    // Second click of the displacement. The changes are moved out before `reset()` clears them.
    const QPointF offset = event.point - *base_point;
    const std::vector<StretchChange> caught = std::move(changes);
    reset();
    // A zero displacement records nothing.
    if (!caught.empty() && (offset.x() != 0 || offset.y() != 0)) {
        context->add_command(std::make_unique<StretchCommand>(document, caught, offset));
        message(QString::fromUtf8("Étirement appliqué."));
    }
    context->set_active_tool("selection");
}

void StretchTool::mouseMoveEvent(const ToolEvent& event)
{
    // The rubber-band frame only shows between the two corner clicks.
    if (stage == WINDOW && window_origin) {
        QPainterPath frame;
        frame.addRect(QRectF(*window_origin, event.point).normalized());
        context->show_preview(frame);
    } else if (stage == TARGET) {
        context->show_dimension_tooltip(event.point, context->format_length(distance(*base_point, event.point)));
    }
}

// ---- Array

void ArrayTool::activate()
{
    // An empty selection ends activation here, without handing over to the selection tool.
    const std::vector<dxf::Entity*> selection = collect_selection(*context, QString::fromUtf8("créer un réseau"));
    if (selection.empty()) return;
    // With no callback set, the tool behaves as if the user had given up.
    const auto parameters = ask_parameters ? ask_parameters() : std::nullopt;
    if (parameters) {
        const auto copies = array_copies(*document, selection, array_placements(*parameters),
                                         [this](const QString& text) { message(text); });
        if (copies.empty()) {
            message(QString::fromUtf8("Réseau : rien à créer."));
        } else {
            // All copies go into one command, so a single undo removes the whole array.
            context->add_command(
                std::make_unique<AddMultipleEntitiesCommand>(document, copies, QString::fromUtf8("Réseau")));
            message(QString::fromUtf8("Réseau créé : %1 copie(s).").arg(copies.size()));
        }
    }
    context->set_active_tool("selection");
}

}  // namespace korvel
