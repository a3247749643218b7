#include "text_tools.h"

#include "tools/draw_tools.h"

#include "core/document.h"
#include "core/settings.h"

#include "dxf/entities.h"

namespace korvel {

namespace {

// Pixels on screen of a text whose height the settings leave to the zoom.
constexpr double AUTO_TEXT_PIXELS = 20.0;

}  // namespace

QString TextTool::prompt() const
{
    return QString::fromUtf8("Texte : cliquez à l'endroit voulu, tapez, Entrée valide (Maj+Entrée = nouvelle ligne).");
}

QString MTextTool::prompt() const
{
    return QString::fromUtf8("Texte multiligne : Maj+Entrée pour passer à la ligne, Entrée pour valider.");
}

double TextTool::text_height() const
{
    const double wanted = settings::get("draw/text_height").toDouble();
    if (wanted > 0) return wanted;
    const double scale = context->view_scale();
    return scale > 0 ? AUTO_TEXT_PIXELS / scale : 2.5;
}

void TextTool::activate()
{
    context->set_cursor(Qt::IBeamCursor);
    message(prompt());
}

void TextTool::deactivate()
{
    // A change of tool abandons the text under way: it was not validated.
    if (auto abandon = std::exchange(editor, {})) abandon();
}

void TextTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton || editor) return;
    const QPointF at = event.point;
    const double height = text_height();
    editor = context->open_text_editor(
        at, height, [this, at, height](const QString& text) { commit(at, height, text); }, [this] { editor = {}; });
}

bool TextTool::cancel()
{
    auto abandon = std::exchange(editor, {});
    if (!abandon) return false;
    abandon();
    message(QString::fromUtf8("Texte annulé."));
    return true;
}

void TextTool::commit(QPointF at, double height, QString text)
{
    editor = {};
    while (text.startsWith('\n')) text.remove(0, 1);
    while (text.endsWith('\n')) text.chop(1);
    if (text.isEmpty()) return;
    dxf::Entity* entity = nullptr;
    if (multiline() || text.contains('\n')) {
        // Bottom left, as the lines were typed: the last baseline is below the first one.
        const double below = double(text.count('\n')) * dxf::MTEXT_LINE_PITCH * height;
        entity = document->add_mtext(text, at - QPointF(0, below), height, 7);
    } else {
        entity = document->add_text(text, at, height);
    }
    record_new_entity(*context, entity, QStringLiteral("Texte"));
    message(QString::fromUtf8("Texte inséré (hauteur %1).").arg(height, 0, 'f', 3));
}

}  // namespace korvel
