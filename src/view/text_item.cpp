#include "text_item.h"

#include "entity_items.h"
#include "item_painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace korvel {

using namespace item_detail;

namespace {

// Sized in pixels, not points: a point size becomes more pixels on a printer or a PDF page than
// on the screen the texts were measured on, and they would be drawn many times too large there.
QFont entity_font()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(27);
    return font;
}

FaceMetrics measure_face(const QFont& font)
{
    const QFontMetricsF fm(font);
    FaceMetrics m;
    m.ascent = fm.ascent() > 0 ? fm.ascent() : 1.0;
    m.descent = fm.descent();
    // Measured on the letter's outline: the metrics are rounded to whole pixels, a few percent
    // of the capitals at the size texts are laid out in.
    QPainterPath letter;
    letter.addText(QPointF(0, 0), font, QStringLiteral("H"));
    const double h = letter.boundingRect().height();
    m.cap_height = h > 0 ? h : fm.capHeight() > 0 ? fm.capHeight() : 1.0;
    return m;
}

}  // namespace

size_t qHash(const TextFace& face, size_t seed)
{
    return qHashMulti(seed, face.family, face.bold, face.italic, face.tracking);
}

QFont face_font(const TextFace& face)
{
    QFont font = entity_font();
    if (!face.family.isEmpty()) font.setFamily(face.family);
    font.setBold(face.bold);
    font.setItalic(face.italic);
    // Tracking scales the gap between letters, about a third of the capitals' height.
    if (face.tracking != 1)
        font.setLetterSpacing(QFont::AbsoluteSpacing, (face.tracking - 1) * 0.3 * QFontMetricsF(font).capHeight());
    return font;
}

const QFont& TextItem::font()
{
    static const QFont f = entity_font();
    return f;
}

double TextItem::ascent()
{
    static const double a = measure_face(font()).ascent;
    return a;
}

double TextItem::line_height()
{
    static const double h = [] {
        const QFontMetricsF fm(font());
        return fm.ascent() + fm.descent();
    }();
    return h;
}

double TextItem::cap_height()
{
    static const double c = measure_face(font()).cap_height;
    return c;
}

// Fonts of its own, not copies of the shared one: a copy shares the font's engine, which Qt
// swaps for the measuring thread's own at each use from another thread.
TextWidths::TextWidths() : font_(entity_font()) {}

double TextWidths::width(const QString& line)
{
    const auto it = widths_.constFind(line);
    if (it != widths_.cend()) return *it;
    return *widths_.insert(line, QFontMetricsF(font_).horizontalAdvance(line));
}

const QFont& TextWidths::own_font(const TextFace& face)
{
    const auto it = fonts_.constFind(face);
    if (it != fonts_.cend()) return *it;
    return *fonts_.insert(face, face_font(face));
}

double TextWidths::width(const QString& text, const TextFace& face)
{
    if (face == TextFace{}) return width(text);
    const auto key = std::make_pair(face, text);
    const auto it = face_widths_.constFind(key);
    if (it != face_widths_.cend()) return *it;
    return *face_widths_.insert(key, QFontMetricsF(own_font(face)).horizontalAdvance(text));
}

QTransform fragment_transform(const TextFragment& f)
{
    // The letters lean about their baseline: x moves right as y goes up (negative).
    return QTransform(f.scale * f.stretch, 0, -f.shear * f.scale, f.scale, f.origin.x(), f.origin.y());
}

const FaceMetrics& TextWidths::metrics(const TextFace& face)
{
    const auto it = metrics_.constFind(face);
    if (it != metrics_.cend()) return *it;
    return *metrics_.insert(face, measure_face(own_font(face)));
}

const TextFace& TextWidths::style_face(const void* drawing, const std::string& style, const std::function<TextFace()>& resolve)
{
    const auto key = std::make_pair(drawing, style);
    const auto it = styles_.find(key);
    if (it != styles_.end()) return it->second;
    return styles_.emplace(key, resolve()).first->second;
}

TextItem::TextItem(const QString& text, QGraphicsItem* parent, TextWidths* widths, const TextFace& face)
    : QGraphicsItem(parent)
{
    std::optional<TextWidths> own;
    TextWidths& measures = widths ? *widths : own.emplace();
    const FaceMetrics& m = measures.metrics(face);
    // Other faces are scaled to the entity font's capitals.
    const double scale = face == TextFace{} ? 1.0 : cap_height() / m.cap_height;
    const double pitch = (m.ascent + m.descent) * scale;
    const QStringList lines = text.split('\n');
    double widest = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double baseline = ascent() + double(i) * pitch;
        const double width = measures.width(lines[i], face) * scale;
        content_.lines.push_back({lines[i], 0, width, baseline, cap_height()});
        content_.fragments.push_back({lines[i], QPointF(0, baseline), width, scale, 1, 0, face, {}});
        widest = std::max(widest, width);
    }
    const double top = content_.lines.front().baseline - cap_height();
    content_.frame = QRectF(0, top, widest, content_.lines.back().baseline - top);
    update_bounds();
}

TextItem::TextItem(TextContent content, QGraphicsItem* parent) : QGraphicsItem(parent), content_(std::move(content))
{
    update_bounds();
}

void TextItem::update_bounds()
{
    QRectF box;
    tallest_ = 0;
    for (const TextLine& line : content_.lines) tallest_ = std::max(tallest_, line.cap_height);
    // Each piece from its font's ascent to its descent, as the entity font measures them.
    const double up = ascent(), down = line_height() - ascent();
    for (const TextFragment& f : content_.fragments) {
        const double lean = std::abs(f.shear) * up * f.scale;
        box |= QRectF(f.origin.x() - lean, f.origin.y() - up * f.scale, f.advance + 2 * lean, (up + down) * f.scale);
    }
    for (const TextRule& r : content_.rules) box |= QRectF(r.line.p1(), r.line.p2()).normalized().adjusted(-r.width, -r.width, r.width, r.width);
    if (box.isNull()) box = QRectF(0, 0, 0, line_height());
    bounds_ = box;
}

QString TextItem::text() const
{
    QStringList lines;
    for (const TextLine& line : content_.lines) lines << line.text;
    return lines.join('\n');
}

std::unique_ptr<TextItem> TextItem::clone() const
{
    auto copy = std::make_unique<TextItem>(content_);
    copy->color_ = color_;
    copy->over_all_ = over_all_;
    return copy;
}

void TextItem::set_color(const QColor& color, bool over_all)
{
    if (color == color_ && over_all == over_all_) return;
    color_ = color;
    over_all_ = over_all;
    update();
    repaint_item(this);
}

void TextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const double per_unit = pixels_per_unit(option, painter);
    const double px = tallest_ / cap_height() * line_height() * per_unit;
    if (px < 1.0) return;
    if (px < 5.0) {
        // Letters this small cannot be read: each line shows as a faint bar.
        QColor faded = color_;
        faded.setAlphaF(color_.alphaF() * 0.5);
        for (const TextLine& line : content_.lines)
            painter->fillRect(QRectF(line.start, line.baseline - line.cap_height * 0.9, line.width, line.cap_height * 0.9),
                              faded);
        return;
    }
    // The view does not save the painter around items: what follows keeps its own font and
    // transformation. Each painting thread draws with fonts of its own: a shared one has its
    // engine swapped for the calling thread's at each use.
    thread_local const QFont plain = entity_font();
    thread_local QHash<TextFace, QFont> faces;
    const QFont before = painter->font();
    const QTransform world = painter->worldTransform();
    const QFont* current = nullptr;
    auto use = [&](const QFont& f) {
        if (current != &f) painter->setFont(f);
        current = &f;
    };
    for (const TextFragment& f : content_.fragments) {
        painter->setPen(!over_all_ && f.color ? *f.color : color_);
        if (f.face == TextFace{}) {
            use(plain);
        } else {
            auto it = faces.find(f.face);
            if (it == faces.end()) it = faces.insert(f.face, face_font(f.face));
            use(*it);
        }
        if (f.scale == 1 && f.stretch == 1 && f.shear == 0) {
            if (painter->worldTransform() != world) painter->setWorldTransform(world);
            painter->drawText(f.origin, f.text);
            continue;
        }
        painter->setWorldTransform(fragment_transform(f) * world);
        painter->drawText(QPointF(0, 0), f.text);
    }
    if (painter->worldTransform() != world) painter->setWorldTransform(world);
    for (const TextRule& r : content_.rules) {
        painter->setPen(QPen(!over_all_ && r.color ? *r.color : color_, r.width, Qt::SolidLine, Qt::FlatCap));
        painter->drawLine(r.line);
    }
    painter->setFont(before);
}

}  // namespace korvel
