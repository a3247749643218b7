/*
 * An editable text item laid over the drawing, and the function that opens one on a TEXT or MTEXT
 * entity. The constructor puts the editor in the scene and gives it the focus. close runs once, on
 * Escape, Return or loss of focus: it removes the item, schedules its deletion, then calls the
 * commit or cancel callback. edit_text_entity works out the content, height and first baseline,
 * hides the entity's item, and gives callbacks that resolve the entity again before showing its
 * item and pushing one ModifyEntityGeometryCommand.
 */
#include "inplace_text.h"

#include "canvas.h"
#include "entity_items.h"
#include "text_layout.h"
#include "theme.h"

#include "core/document.h"
#include "core/edit_commands.h"

#include "dxf/entities.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTransform>

#include <cmath>
#include <exception>

namespace korvel {

// Builds the placement of a plain single line, width factor 1, at `position` with the given height
// and rotation, and delegates to the placement constructor.
InPlaceTextEditor::InPlaceTextEditor(QGraphicsScene* scene, QPointF position, double height, const QString& content,
                                     Commit on_commit, Cancel on_cancel, double rotation)
    : InPlaceTextEditor(
          scene,
          text_line_transform({.first = position, .second = {}, .height = height, .width_factor = 1, .rotation = rotation}, 0, 0),
          content, std::move(on_commit), std::move(on_cancel))
{
}

InPlaceTextEditor::InPlaceTextEditor(QGraphicsScene* scene, const QTransform& placement, const QString& content,
                                     Commit on_commit, Cancel on_cancel)
    : on_commit_(std::move(on_commit)), on_cancel_(std::move(on_cancel))
{
    // The font stays at the reference size; the transform set below carries the drawing height.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(REFERENCE_POINT_SIZE);
    setFont(font);
    // Without a margin the text starts at the item's origin, where the transform puts the first
    // baseline's start.
    document()->setDocumentMargin(0);
    setPlainText(content);
    setDefaultTextColor(theme::color("selection"));
    setZValue(3000);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setFlag(ItemIsFocusable);

    // As a text item of the view: the font's capitals measure the height and the first baseline
    // starts at the placement's origin.
    setTransform(font_to_text_space(TextItem::ascent(), TextItem::cap_height()) * placement);

    // Added to the scene before setFocus, since an item not in a scene gains no input focus.
    scene->addItem(this);
    setFocus(Qt::OtherFocusReason);
    // The caret goes to the end, so typing adds to the existing content.
    QTextCursor caret = textCursor();
    caret.movePosition(QTextCursor::End);
    setTextCursor(caret);
}

void InPlaceTextEditor::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Escape abandons, Return or Enter alone validates, and with Shift inserts a newline; every
    // other key goes to the text item's own editing.
    if (event->key() == Qt::Key_Escape) {
        close(false);
        event->accept();
    } else if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        close(true);
        event->accept();
    } else if (enter) {
        // Qt's own Shift+Return inserts a line separator, which the plain text would keep as such.
        textCursor().insertText(QStringLiteral("\n"));
        event->accept();
    } else {
        QGraphicsTextItem::keyPressEvent(event);
    }
}

void InPlaceTextEditor::focusOutEvent(QFocusEvent* event)
{
    QGraphicsTextItem::focusOutEvent(event);
    // Leaving the editor by focus validates, as Return does.
    close(true);
}

void InPlaceTextEditor::close(bool validated)
{
    // Set first, so the focusOutEvent raised by removeItem below, or a later cancel, returns here
    // at once and only one callback ever runs.
    if (closed_) return;
    closed_ = true;
    // Read before the item leaves the scene and is scheduled for deletion.
    const QString text = toPlainText();
    if (QGraphicsScene* own = scene()) {
        // Leaving the scene takes the focus away: this editor is closed already, so that closes nothing.
        own->removeItem(this);
    }
    // deleteLater, because close runs inside the item's own event handlers and still reads its
    // members below.
    deleteLater();
    if (validated) {
        if (on_commit_) on_commit_(text);
    } else if (on_cancel_) {
        on_cancel_();
    }
}

namespace {

// The entity's "text" attribute, empty when it is missing or not a string.
QString text_of(const dxf::Entity& e)
{
    const auto value = dxf::get_attribute(e, "text");
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    return text ? QString::fromStdString(*text) : QString();
}

}  // namespace

InPlaceTextEditor* edit_text_entity(Canvas& canvas, dxf::Entity* entity)
{
    // Null or any other type of entity gets no editor.
    if (!entity || (entity->type() != "TEXT" && entity->type() != "MTEXT")) return nullptr;
    const bool mtext = entity->type() == "MTEXT";
    Document* document = canvas.document;
    // The callbacks keep this reference, not the pointer, and check through resolve and alive that
    // the entity still exists.
    const EntityRef ref = document->entity_ref(entity);

    QString content;
    // If reading the MTEXT plain text or the group 1 string throws, the generic "text" attribute
    // is used.
    try {
        content = QString::fromStdString(mtext ? dxf::mtext_plain_text(*entity) : std::string(entity->get_str(1).value_or("")));
    } catch (const std::exception&) {
        content = text_of(*entity);
    }
    // A missing, zero or negative group 40 height falls back to 2.5 drawing units.
    double height = entity->get_real(40).value_or(0.0);
    if (height <= 0) height = 2.5;
    const double rotation = mtext ? mtext_angle(*entity) : 0.0;
    const dxf::Vec3 insert = entity->get_point(10).value_or(dxf::Vec3{});
    QPointF position(insert.x, insert.y);
    const auto drawn = canvas.items_map.find(entity);
    const auto* drawn_text = drawn != canvas.items_map.end() ? dynamic_cast<const TextItem*>(drawn->second) : nullptr;
    if (mtext && drawn_text) {
        // Where the drawn text's first line starts, its paragraphs wrapped to their width.
        position = drawn_text->sceneTransform().map(QPointF(drawn_text->line_start(0), drawn_text->baseline(0)));
    } else if (mtext) {
        // The first baseline from the insertion point, by the attachment's row: one height below
        // the top, the lines' pitches above the bottom, half way between for the middle.
        const double below_first =
            double(content.count('\n')) * dxf::MTEXT_LINE_PITCH * mtext_line_spacing(*entity) * height;
        // Attachments 1 to 3 give row 0 (top), 4 to 6 row 1 (middle), 7 to 9 row 2 (bottom); a
        // missing group 71 counts as 1.
        const int row = (static_cast<int>(entity->get_int(71).value_or(1)) - 1) / 3;
        const double up = row == 2 ? below_first : row == 1 ? (below_first - height) / 2 : -height;
        // The offset follows the text's own vertical, turned by its rotation.
        position += QTransform().rotate(rotation).map(QPointF(0, up));
    }

    // The entity's own item would show through the text being typed.
    auto show_item = [&canvas, entity](bool visible) {
        if (const auto it = canvas.items_map.find(entity); it != canvas.items_map.end()) it->second->setVisible(visible);
    };
    show_item(false);

    auto commit = [&canvas, document, ref, content, mtext, show_item](QString text) {
        dxf::Entity* e = document->resolve(ref);
        if (!e || !e->alive()) return;
        show_item(true);
        while (text.startsWith('\n')) text.remove(0, 1);
        while (text.endsWith('\n')) text.chop(1);
        if (text.isEmpty() || text == content) return;
        const std::string written = mtext ? dxf::mtext_from_plain(text.toStdString())
                                          : text.replace('\n', ' ').toStdString();
        // The undo step's old value is the entity's "text" attribute as it is now.
        canvas.add_command(std::make_unique<ModifyEntityGeometryCommand>(document, e, "text",
                                                                         text_of(*e).toStdString(), written));
    };
    auto cancel = [document, ref, show_item] {
        if (dxf::Entity* e = document->resolve(ref); e && e->alive()) show_item(true);
    };
    if (mtext) {
        auto* editor = new InPlaceTextEditor(canvas.scene, position, height, content, commit, cancel, rotation);
        // The reference width divided by height is in capital heights, then in layout units: width
        // 50 at height 2.5 gives 20 cap heights.
        if (const double width = mtext_reference_width(*entity); width > 0)
            editor->setTextWidth(width / height * TextItem::cap_height());
        return editor;
    }
    // Over the drawn text: the same justification, width, slant and mirroring.
    const double advance = QFontMetricsF(TextItem::font()).horizontalAdvance(content) / TextItem::cap_height();
    return new InPlaceTextEditor(canvas.scene, text_entity_placement(*entity, advance), content, commit, cancel);
}

}  // namespace korvel
