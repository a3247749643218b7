/*
 * Shares one two-click flow between the fillet and chamfer tools. CornerTool picks two line
 * entities on their kept sides, asks the subclass's construct for the cut, and records the result
 * as one composite command. That command holds the new ends of both lines and, when there is one,
 * the joining arc or segment. value is the radius or distance, changed by typing a number.
 */
#include "corner_tools.h"

#include "core/document.h"
#include "core/edit_commands.h"
#include "core/history.h"

#include "dxf/entity.h"

#include <QKeyEvent>

#include <memory>

namespace korvel {

namespace {

QString three_decimals(double value) { return QString::number(value, 'f', 3); }

// Only a Line entity giving exactly one segment counts as a line.
std::optional<Segment> line_of(const dxf::Entity* e)
{
    if (!e || kind_of(*e) != EntityKind::Line) return std::nullopt;
    const auto segments = segments_of(*e);
    if (segments.size() != 1) return std::nullopt;
    return segments.front();
}

}  // namespace

CornerTool::CornerTool(ToolContext* context, QString verb, QString label, QString too_large)
    : BaseTool(context), verb_(std::move(verb)), label_(std::move(label)), too_large_(std::move(too_large))
{
    // Picking uses the raw click, so snapping is off.
    PICKS_ENTITIES = true;
    SNAPS = false;
}

void CornerTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    first = nullptr;
    message(QString::fromUtf8("%1 (%2 = %3) : cliquez la première ligne, du côté à conserver. Tapez un nombre pour "
                              "changer la valeur.")
                .arg(verb_, label_, three_decimals(value)));
}

void CornerTool::deactivate() { first = nullptr; }

bool CornerTool::handle_command(const QString& text)
{
    const auto typed = parse_value(text);
    // Zero is accepted; negative values and non-numbers are not taken.
    if (!typed || *typed < 0) return false;
    value = *typed;
    message(QString::fromUtf8("%1 = %2. Cliquez la première ligne.").arg(label_, three_decimals(value)));
    return true;
}

bool CornerTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) return false;
    return cancel();
}

bool CornerTool::cancel()
{
    if (!first) return false;
    first = nullptr;
    message(QString::fromUtf8("%1 : sélection annulée.").arg(verb_));
    return true;
}

void CornerTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    // The raw position is used, not a snapped one.
    dxf::Entity* entity = context->entity_under(event.raw);
    if (!line_of(entity)) {
        message(QString::fromUtf8("%1 : cliquez sur une ligne.").arg(verb_));
        return;
    }
    if (!first) {
        first = entity;
        // The click marks the side of the first line to keep.
        first_click = event.raw;
        message(QString::fromUtf8("Cliquez la seconde ligne, du côté à conserver."));
        return;
    }
    make_corner(entity, event.raw);
}

void CornerTool::make_corner(dxf::Entity* second, QPointF click)
{
    dxf::Entity* one = first;
    // first is cleared before any check, so every outcome restarts at the first line.
    first = nullptr;
    if (one == second) {
        message(QString::fromUtf8("%1 : désignez deux lignes différentes.").arg(verb_));
        return;
    }
    const auto line1 = line_of(one), line2 = line_of(second);
    // Both entities are read again here. If either is no longer a line, construct is skipped and
    // an empty result follows.
    const CornerResult result = line1 && line2 ? construct(*line1, first_click, *line2, click) : CornerResult{};
    if (!result.cut) {
        // Only TooLarge gets the tool's own message; every other refusal reads as "no corner".
        message(result.refusal == CornerRefusal::TooLarge
                    ? too_large_
                    : QString::fromUtf8("%1 : les deux lignes ne forment pas de coin.").arg(verb_));
        return;
    }
    const CornerCut& cut = *result.cut;
    std::vector<std::unique_ptr<Command>> steps;
    steps.push_back(std::make_unique<SetLineEndsCommand>(document, one, cut.first.a, cut.first.b, verb_));
    steps.push_back(std::make_unique<SetLineEndsCommand>(document, second, cut.second.a, cut.second.b, verb_));
    if (cut.joint) {
        dxf::Entity* joint = nullptr;
        // The joint is added to the document here, then wrapped in an AddEntityCommand alongside
        // the two line edits.
        if (const auto* arc = std::get_if<Arc>(&*cut.joint))
            joint = document->add_arc(arc->center, arc->radius, arc->start, arc->end);
        else if (const auto* segment = std::get_if<Segment>(&*cut.joint))
            joint = document->add_line(segment->a, segment->b);
        steps.push_back(std::make_unique<AddEntityCommand>(document, joint, verb_));
    }
    // All steps are grouped under one command named after the verb.
    context->add_command(std::make_unique<CompositeCommand>(std::move(steps), verb_));
    message(QString::fromUtf8("%1 créé. Cliquez la première ligne suivante.").arg(verb_));
}

FilletTool::FilletTool(ToolContext* context)
    : CornerTool(context, "Raccord", "rayon", QString::fromUtf8("Raccord : rayon trop grand pour ces lignes."))
{
}

CornerResult FilletTool::construct(const Segment& line1, QPointF click1, const Segment& line2, QPointF click2) const
{
    // value is the fillet radius.
    return fillet(line1, click1, line2, click2, value);
}

ChamferTool::ChamferTool(ToolContext* context)
    : CornerTool(context, "Chanfrein", "distance",
                 QString::fromUtf8("Chanfrein : distance trop grande pour ces lignes."))
{
}

CornerResult ChamferTool::construct(const Segment& line1, QPointF click1, const Segment& line2, QPointF click2) const
{
    // value is the chamfer distance.
    return chamfer(line1, click1, line2, click2, value);
}

}  // namespace korvel
