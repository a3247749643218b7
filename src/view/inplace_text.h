// Typing a text on the drawing itself, at its real size, place and rotation, with the caret there:
// no dialog. The editor knows nothing of entities: its creator gives it where and how tall the
// text is, what it holds at first, and what to do when the user validates (Return, Enter, the
// focus going elsewhere) or abandons (Escape, `cancel`). Shift+Return starts a new line. An editor
// closes once and is not reused: it leaves the scene and deletes itself later.
#pragma once

#include <QGraphicsTextItem>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <functional>

class QGraphicsScene;

namespace dxf { class Entity; }

namespace korvel {

class Canvas;

class InPlaceTextEditor : public QGraphicsTextItem {
    Q_OBJECT

public:
    // The point size texts are laid out in before being scaled to their height, as the view's
    // text items are.
    static constexpr double REFERENCE_POINT_SIZE = 20.0;
    using Commit = std::function<void(const QString& text)>;
    using Cancel = std::function<void()>;

    // `position`: the start of the first line's baseline, in drawing coordinates; `height`: the
    // height of the capitals in drawing units; `rotation`: degrees counter-clockwise. The editor
    // joins the scene and takes the keyboard focus, its caret after the text.
    InPlaceTextEditor(QGraphicsScene* scene, QPointF position, double height, const QString& content = {},
                      Commit on_commit = {}, Cancel on_cancel = {}, double rotation = 0.0);
    // `placement`: from the text's own space (capitals 1 tall, the first baseline along x from 0)
    // to the drawing, for a text drawn justified, slanted, widened or mirrored.
    InPlaceTextEditor(QGraphicsScene* scene, const QTransform& placement, const QString& content = {},
                      Commit on_commit = {}, Cancel on_cancel = {});

    // Abandons the edit; nothing when it is already closed.
    void cancel() { close(false); }
    bool closed() const { return closed_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void close(bool validated);

    Commit on_commit_;
    Cancel on_cancel_;
    bool closed_ = false;
};

// An editor open on a TEXT or MTEXT of the canvas's drawing, its item hidden meanwhile; none for
// another entity. Validating with a changed, non-empty text replaces the entity's text in one undo
// step (an MTEXT loses its inline formatting: it was edited as plain text; a TEXT holds one line,
// so line breaks become spaces).
InPlaceTextEditor* edit_text_entity(Canvas& canvas, dxf::Entity* entity);

}  // namespace korvel
