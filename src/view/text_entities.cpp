// The items of TEXT, ATTDEF, ATTRIB and MTEXT entities: where they stand, in which face, and
// the layout of a multi-line text's formatting.
#include "entity_items.h"
#include "item_painting.h"
#include "mtext_layout.h"
#include "text_layout.h"
#include "theme.h"

#include "dxf/drawing.h"
#include "dxf/entities.h"
#include "dxf/mtext_format.h"

#include <QFontDatabase>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel {

using namespace item_detail;

namespace {

double text_height(const dxf::Entity& entity)
{
    const double h = entity.get_real(40).value_or(0.0);
    return h > 0 ? h : 2.5;
}

QString folded(const QString& name) { return name.toLower().remove(' '); }

// The system's font families by their names folded (lower case, no spaces).
const QHash<QString, QString>& system_families()
{
    static const QHash<QString, QString> families = [] {
        QHash<QString, QString> all;
        for (const QString& family : QFontDatabase::families()) all.insert(folded(family), family);
        return all;
    }();
    return families;
}

// The family a font named by a drawing stands for, when the system has it: a family name, or a
// TrueType file named after its family ("arial.ttf", "DejaVuSans.ttf"); none for a shape font.
std::optional<QString> system_family(std::string_view name)
{
    QString n = to_qstring(name).trimmed();
    const qsizetype dot = n.lastIndexOf('.');
    if (dot >= 0) {
        const QString extension = n.mid(dot + 1).toLower();
        if (extension == "shx") return std::nullopt;
        if (extension == "ttf" || extension == "ttc" || extension == "otf") n = n.left(dot);
    }
    if (n.isEmpty()) return std::nullopt;
    const auto it = system_families().constFind(folded(n));
    if (it == system_families().cend()) return std::nullopt;
    return *it;
}

// The face of a STYLE record: the TrueType family its extended data names (with its weight and
// slant), else the family of its font file; the entity font otherwise.
TextFace resolve_style_face(const dxf::Drawing& drawing, const std::string& name)
{
    const dxf::Table* styles = drawing.table("STYLE");
    const dxf::Entity* style = styles ? styles->get(name) : nullptr;
    if (!style) return {};
    TextFace face;
    std::optional<QString> family;
    for (const dxf::Tag& tag : style->xdata("ACAD")) {
        if (tag.code == 1000 && !family) family = system_family(tag.text());
        if (tag.code == 1071) {
            const auto flags = tag.as_int();
            face.italic = (flags & 0x1000000) != 0;
            face.bold = (flags & 0x2000000) != 0;
        }
    }
    if (!family) family = system_family(style->get_str(3).value_or(""));
    if (family) face.family = *family;
    return face;
}

// The face of an entity's text style, found once per style in a drawing's build.
TextFace style_face(const dxf::Entity& entity, TextWidths& widths)
{
    const std::string name(entity.get_str(7).value_or("Standard"));
    const dxf::Drawing& drawing = entity.drawing();
    return widths.style_face(&drawing, name, [&] { return resolve_style_face(drawing, name); });
}

// The MTEXT's own value of `code`. One with columns repeats its placement after an embedded
// object's marker (101) under other codes: there 11 is the insertion point and 44 a column width.
std::optional<double> mtext_own(const dxf::Entity& entity, int code)
{
    for (const dxf::Tag& tag : entity.tags()) {
        if (tag.code == 101 || tag.code >= 1000) break;
        if (tag.code == code) return tag.as_real();
    }
    return std::nullopt;
}

// The columns an MTEXT's embedded object describes: their kind (71: 1 static, 2 dynamic),
// width (44), gutter (45) and heights (46).
void read_columns(const dxf::Entity& entity, MTextFrame& frame)
{
    bool embedded = false;
    int kind = 0;
    for (const dxf::Tag& tag : entity.tags()) {
        if (tag.code == 101) embedded = true;
        if (!embedded) continue;
        if (tag.code >= 1000) break;
        switch (tag.code) {
        case 71: kind = int(tag.as_int()); break;
        case 44: frame.column_width = std::max(0.0, tag.as_real()); break;
        case 45: frame.gutter = std::max(0.0, tag.as_real()); break;
        case 46: if (frame.column_height <= 0) frame.column_height = std::max(0.0, tag.as_real()); break;
        default: break;
        }
    }
    if (kind == 0) frame.column_width = frame.column_height = 0;
}

}  // namespace

QTransform text_entity_placement(const dxf::Entity& entity, double advance, std::optional<double> descent)
{
    TextLinePlacement p;
    p.first = point_of(entity, 10);
    if (entity.get_point(11)) p.second = point_of(entity, 11);
    p.height = text_height(entity);
    p.width_factor = entity.get_real(41).value_or(1.0);
    p.rotation = entity.get_real(50).value_or(0.0);
    p.oblique = entity.get_real(51).value_or(0.0);
    p.horizontal = static_cast<int>(entity.get_int(72).value_or(0));
    // An attribute keeps its vertical justification in 74; 73 is its field length.
    const bool attribute = entity.type() == "ATTDEF" || entity.type() == "ATTRIB";
    p.vertical = static_cast<int>(entity.get_int(attribute ? 74 : 73).value_or(0));
    const auto mirror = entity.get_int(71).value_or(0);
    p.backward = (mirror & 2) != 0;
    p.upside_down = (mirror & 4) != 0;
    const QTransform placed = text_line_transform(
        p, advance, descent.value_or((TextItem::line_height() - TextItem::ascent()) / TextItem::cap_height()));
    // Older writers and mirrored references give texts the extrusion (0, 0, -1): their own
    // coordinates then read x the other way round.
    if (const auto ocs = ocs_transform(entity)) return placed * *ocs;
    return placed;
}

double mtext_angle(const dxf::Entity& entity)
{
    const double x = mtext_own(entity, 11).value_or(0.0), y = mtext_own(entity, 21).value_or(0.0);
    if (x != 0 || y != 0) return std::atan2(y, x) * 180 / std::numbers::pi;
    return entity.get_real(50).value_or(0.0);
}

double mtext_reference_width(const dxf::Entity& entity)
{
    return std::max(0.0, mtext_own(entity, 41).value_or(0.0));
}

double mtext_line_spacing(const dxf::Entity& entity)
{
    const double factor = mtext_own(entity, 44).value_or(1.0);
    return factor > 0 ? factor : 1.0;
}

TextItem* create_text_item(const dxf::Entity& entity, TextWidths* widths, bool attribute_value)
{
    std::optional<TextWidths> own;
    TextWidths& measures = widths ? *widths : own.emplace();
    const int code = entity.type() == "ATTDEF" && !attribute_value ? 2 : 1;
    const TextFace face = style_face(entity, measures);
    const std::string_view text = entity.get_str(code).value_or("");
    std::unique_ptr<TextItem> item;
    if (text.find("%%") == std::string_view::npos) {
        item = std::make_unique<TextItem>(to_qstring(text), nullptr, &measures, face);
    } else {
        // Control codes: symbols and toggled rules, laid out as one paragraph.
        MTextFrame frame;
        frame.face = face;
        const std::vector<dxf::MTextParagraph> line{{dxf::text_runs(text), 0, 0, 0, std::nullopt, false}};
        item = std::make_unique<TextItem>(layout_mtext(line, frame, measures, {}, [&](const dxf::MTextStyle&) { return face; }));
    }
    const double cap = TextItem::cap_height();
    const FaceMetrics& m = measures.metrics(face);
    item->setTransform(font_to_text_space(TextItem::ascent(), cap) *
                       text_entity_placement(entity, item->advance() / cap, m.descent / m.cap_height));
    return item.release();
}

TextItem* create_mtext_item(const dxf::Entity& entity, TextWidths* widths)
{
    std::optional<TextWidths> own;
    TextWidths& measures = widths ? *widths : own.emplace();
    const double height = text_height(entity);
    MTextFrame frame;
    frame.height = height;
    frame.wrap_width = mtext_reference_width(entity);
    frame.line_spacing = mtext_line_spacing(entity);
    frame.exact_spacing = mtext_own(entity, 73).value_or(1) == 2;
    const int attachment = static_cast<int>(entity.get_int(71).value_or(1));
    frame.column = std::clamp(((attachment - 1) % 3 + 3) % 3, 0, 2);
    const int row = std::clamp(static_cast<int>(std::floor((attachment - 1) / 3.0)), 0, 2);
    frame.face = style_face(entity, measures);
    read_columns(entity, frame);

    const auto color = [](const dxf::MTextStyle& s) -> std::optional<QColor> {
        if (s.rgb) return QColor::fromRgb(QRgb(*s.rgb));
        if (s.aci) return theme::aci_to_qcolor(*s.aci);
        return std::nullopt;
    };
    const auto face = [&](const dxf::MTextStyle& s) {
        TextFace f = frame.face;
        if (!s.font.empty()) {
            f.family = measures.style_face(nullptr, s.font, [&] { return TextFace{system_family(s.font).value_or(QString())}; }).family;
            f.bold = s.bold;
            f.italic = s.italic;
        }
        return f;
    };
    const std::vector<dxf::MTextParagraph> paragraphs = dxf::mtext_paragraphs(dxf::mtext_text(entity), height);
    auto item = std::make_unique<TextItem>(layout_mtext(paragraphs, frame, measures, color, face));

    const QRectF box = item->frame();
    const QPointF anchor(box.left() + box.width() * 0.5 * frame.column, box.top() + box.height() * 0.5 * row);
    const double s = height / TextItem::cap_height();
    // Its points and direction are in the drawing's own coordinates; written with the extrusion
    // (0, 0, -1) (mirrored copies, older writers) its letters stand on the other side of the
    // baseline, as seen from behind.
    const bool from_behind = entity.get_point(210).value_or(dxf::Vec3{0, 0, 1}).z < 0;
    item->setTransform(QTransform::fromTranslate(-anchor.x(), -anchor.y()) *
                       QTransform::fromScale(s, from_behind ? s : -s) * QTransform().rotate(mtext_angle(entity)));
    item->setPos(point_of(entity, 10));
    return item.release();
}

}  // namespace korvel
