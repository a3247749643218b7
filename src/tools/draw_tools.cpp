#include "draw_tools.h"

#include "core/document.h"
#include "core/history.h"

#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>

#include <cmath>
#include <memory>
#include <numbers>

namespace korvel {

namespace {

// Records a freshly created entity as one undoable step; without a history the entity is
// still announced, so the view shows it.
void record_new_entity(ToolHost& canvas, dxf::Entity* entity, const QString& label)
{
    auto command = std::make_unique<AddEntityCommand>(canvas.document, entity, label);
    if (canvas.history_manager)
        canvas.history_manager->add_command(std::move(command));
    else
        command->execute();
}

template <typename Item>
void delete_item(Item*& item)
{
    delete item;   // leaves the scene on deletion
    item = nullptr;
}

double distance(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

}  // namespace

QPen preview_pen(const ToolHost& canvas)
{
    QPen pen(canvas.get_preview_color(), 2, Qt::DashLine);
    pen.setCosmetic(true);
    return pen;
}

QString length_and_direction(const ToolHost& canvas, QPointF from, QPointF to)
{
    const double degrees = std::atan2(to.y() - from.y(), to.x() - from.x()) * 180.0 / std::numbers::pi;
    return canvas.format_length(distance(from, to)) + QString::fromUtf8("  ∠") + QString::number(degrees, 'f', 1) +
           QString::fromUtf8("°");
}

// ---- Line

void LineTool::activate()
{
    start_point.reset();
    set_cursor(Qt::CrossCursor);
    message("Ligne : cliquez le point de depart (Maj = ortho, Echap = fin).");
}

void LineTool::clear()
{
    delete_item(preview_item);
    canvas->hide_dimension_tooltip();
    start_point.reset();
}

void LineTool::deactivate() { clear(); }

void LineTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPointF p = constrain(start_point, scene_pos(event), event);
    if (!start_point) {
        start_point = p;
        delete_item(preview_item);
        preview_item = canvas->scene->addLine(QLineF(p, p), preview_pen(*canvas));
        message("Ligne : cliquez le point suivant.");
        return;
    }
    record_new_entity(*canvas, document->add_line(*start_point, p), "Ligne");
    start_point = p;
    if (preview_item) preview_item->setLine(QLineF(p, p));
}

void LineTool::mouseMoveEvent(QMouseEvent* event)
{
    if (!start_point || !preview_item) return;
    const QPointF p = constrain(start_point, scene_pos(event), event);
    preview_item->setLine(QLineF(*start_point, p));
    canvas->show_dimension_tooltip((*start_point + p) / 2, length_and_direction(*canvas, *start_point, p));
}

bool LineTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) return cancel();
    return false;
}

bool LineTool::cancel()
{
    if (!start_point) return false;
    clear();
    message("Ligne terminee.");
    return true;
}

// ---- Polyline

void PolylineTool::activate()
{
    points.clear();
    set_cursor(Qt::CrossCursor);
    message("Polyligne : cliquez pour ajouter des points. C=Fermer, Entree=Terminer, Echap=Annuler.");
}

void PolylineTool::clear()
{
    delete_item(preview_item);
    canvas->hide_dimension_tooltip();
    points.clear();
}

void PolylineTool::deactivate() { clear(); }

void PolylineTool::rebuild_preview(const std::optional<QPointF>& rubber)
{
    delete_item(preview_item);
    if (points.empty()) return;
    QPainterPath path(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    if (rubber) path.lineTo(*rubber);
    preview_item = canvas->scene->addPath(path, preview_pen(*canvas));
}

void PolylineTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const std::optional<QPointF> last = points.empty() ? std::nullopt : std::optional<QPointF>(points.back());
    points.push_back(constrain(last, scene_pos(event), event));
    rebuild_preview();
    message(QString("Point %1 ajoute. C=Fermer, Entree=Terminer.").arg(points.size()));
}

void PolylineTool::mouseMoveEvent(QMouseEvent* event)
{
    if (points.empty()) return;
    const QPointF p = constrain(points.back(), scene_pos(event), event);
    rebuild_preview(p);
    canvas->show_dimension_tooltip(p, canvas->format_length(distance(points.back(), p)));
}

void PolylineTool::finish_polyline(bool closed)
{
    if (points.size() < 2) {
        message("Polyligne : au moins 2 points requis.");
        clear();
        return;
    }
    const std::vector<QPointF> vertices = points;
    clear();
    std::vector<std::vector<double>> xy;
    xy.reserve(vertices.size());
    for (const QPointF& v : vertices) xy.push_back({v.x(), v.y()});
    record_new_entity(*canvas, document->add_lwpolyline(xy, closed), "Polyligne");
    message(QString("Polyligne %1 creee (%2 points).").arg(closed ? "fermee" : "ouverte").arg(vertices.size()));
}

bool PolylineTool::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool other = event->modifiers() & (Qt::AltModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_C:
        if (ctrl || other) return false;
        finish_polyline(true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (points.empty()) return false;
        finish_polyline(false);
        return true;
    case Qt::Key_Z:
        if (!ctrl) return false;
        [[fallthrough]];
    case Qt::Key_Backspace:
        if (!points.empty()) {
            points.pop_back();
            rebuild_preview();
            // No vertex is left to measure from.
            if (points.empty()) canvas->hide_dimension_tooltip();
            message(QString("Dernier point retire. %1 point(s) restant(s).").arg(points.size()));
        }
        return true;
    default:
        return false;
    }
}

bool PolylineTool::finish()
{
    if (points.empty()) return false;
    finish_polyline(false);
    return true;
}

bool PolylineTool::cancel()
{
    if (points.empty()) return false;
    clear();
    message("Polyligne annulee.");
    return true;
}

}  // namespace korvel
