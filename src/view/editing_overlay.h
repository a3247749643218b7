// The editing overlay of the one selected entity: handles on the drawing that the user drags to
// change the entity. The canvas keeps one at a time and treats every kind alike: it asks for a
// handle under a press, then starts, follows and ends the drag, or cancels it.
#pragma once

#include <QGraphicsItemGroup>
#include <QPointF>
#include <QString>

#include <optional>

namespace dxf { class Entity; }

namespace korvel {

class Canvas;

class EditingOverlay : public QGraphicsItemGroup {
public:
    static constexpr double Z_VALUE = 100;

    EditingOverlay(Canvas* canvas, dxf::Entity* entity);
    ~EditingOverlay() override;
    EditingOverlay(const EditingOverlay&) = delete;
    EditingOverlay& operator=(const EditingOverlay&) = delete;

    Canvas* const canvas;
    dxf::Entity* const entity;

    // The handle being dragged; none when idle.
    const std::optional<QString>& dragging_handle() const { return dragging_; }
    // The handle under a position in drawing coordinates, or none.
    virtual std::optional<QString> check_handle_under_mouse(QPointF position) const = 0;
    // Begins dragging the handle from the press position (raw, not snapped).
    virtual void start_drag(const QString& handle, QPointF position) = 0;
    // Follows the cursor: the canvas passes the position its snaps and tracking give.
    virtual void do_drag(QPointF position) = 0;
    // Ends the drag and records its change as one undo step.
    virtual void end_drag() = 0;
    // Ends the drag with the entity as it was before it, recording nothing.
    virtual void cancel_drag() = 0;
    // Keeps the handles at their size on screen after a zoom.
    virtual void update_handles_scale() = 0;
    // Places everything again after the entity changed.
    virtual void update_geometry() = 0;

    // Where the dragged handle stood when the drag began: typed relative points and ORTHO start
    // from it. None when idle.
    virtual std::optional<QPointF> drag_base() const = 0;
    // The entity as the drag found it, which the snaps see in its place: the entity itself, moving
    // under the cursor, would hold the cursor at its own moving point. None when idle.
    dxf::Entity* snap_stand_in() const { return stand_in_; }
    // The drawing is gone (another one was loaded): the overlay no longer touches the entity.
    void forget_drawing();

    // The scale that keeps an item of a fixed pixel size at the view's zoom.
    static double screen_scale(double zoom) { return zoom > 0 ? 1.0 / zoom : 1.0; }

protected:
    void begin(const QString& handle);
    // Back to idle.
    void finish();
    bool entity_alive() const;

private:
    std::optional<QString> dragging_;
    dxf::Entity* stand_in_ = nullptr;
    bool drawing_gone_ = false;
};

}  // namespace korvel
