// The item of a text entity: pieces of text laid out once when the item is built, each drawn
// in its own face, size, width and slant, with the rules of their underlines, overlines,
// strike-throughs and fractions. Painting draws what the layout placed and measures nothing.
#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QHash>
#include <QLineF>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

// The font a piece of text is drawn in: a family the system has (empty: the entity font), its
// weight and slant, and the factor of the space between its letters.
struct TextFace {
    QString family;
    bool bold = false;
    bool italic = false;
    double tracking = 1;
    bool operator==(const TextFace&) const = default;
};
size_t qHash(const TextFace& face, size_t seed = 0);

// The font of a face at the size texts are laid out in.
QFont face_font(const TextFace& face);

// What a face measures at that size: its ascent and descent and the height of its capitals.
struct FaceMetrics {
    double ascent = 1;
    double descent = 0;
    double cap_height = 1;
};

// The widths of texts, each measured once while a whole drawing's items are built: labels and
// measurements repeat the same lines many times, and measuring one costs a text layout. Each
// measures with fonts of its own: a font shared between threads would have its cached engine
// swapped at each use by the other thread.
class TextWidths {
public:
    TextWidths();
    // In the entity font.
    double width(const QString& line);
    double width(const QString& text, const TextFace& face);
    const FaceMetrics& metrics(const TextFace& face);
    const QFont& font() const { return font_; }
    // The face of a text style, found once per style and drawing.
    const TextFace& style_face(const void* drawing, const std::string& style, const std::function<TextFace()>& resolve);

private:
    const QFont& own_font(const TextFace& face);

    QFont font_;
    QHash<QString, double> widths_;
    QHash<TextFace, QFont> fonts_;
    QHash<TextFace, FaceMetrics> metrics_;
    QHash<std::pair<TextFace, QString>, double> face_widths_;
    std::map<std::pair<const void*, std::string>, TextFace> styles_;
};

// A piece of text in one style. Layout coordinates: x to the right, y down; the entity font at
// scale 1 has capitals TextItem::cap_height() tall.
struct TextFragment {
    QString text;
    QPointF origin;          // the start of its baseline
    double advance = 0;      // its length along the baseline, scale and stretch applied
    double scale = 1;        // of the font's size
    double stretch = 1;      // of the letters' width
    double shear = 0;        // tangent of the letters' lean to the right
    TextFace face;
    std::optional<QColor> color;  // none: the item's colour
};

// From the fragment's font coordinates (its baseline from the origin along x, y down) to the
// layout's.
QTransform fragment_transform(const TextFragment& f);

// A straight rule (underline, fraction bar...), `width` thick in layout units.
struct TextRule {
    QLineF line;
    double width = 1;
    std::optional<QColor> color;
};

// A line of the layout: where it starts, how long it is, its baseline and the height of its
// tallest capitals.
struct TextLine {
    QString text;
    double start = 0;
    double width = 0;
    double baseline = 0;
    double cap_height = 0;
};

struct TextContent {
    std::vector<TextFragment> fragments;
    std::vector<TextRule> rules;
    std::vector<TextLine> lines;
    // From the top of the first line's capitals to the lowest baseline, across the box the lines
    // are aligned in.
    QRectF frame;
};

class TextItem : public QGraphicsItem {
public:
    // Lines of text in one face, one under the other at the face's line height.
    explicit TextItem(const QString& text, QGraphicsItem* parent = nullptr, TextWidths* widths = nullptr,
                      const TextFace& face = {});
    explicit TextItem(TextContent content, QGraphicsItem* parent = nullptr);
    enum { Type = UserType + 105 };
    int type() const override { return Type; }

    QString text() const;
    std::unique_ptr<TextItem> clone() const;
    QColor color() const { return color_; }
    // The colour of the pieces that have none of their own; `over_all` paints every piece in it
    // (a highlight).
    void set_color(const QColor& color, bool over_all = false);

    // The font entity texts are laid out in, its ascent (1 when zero), line height and the
    // height of its capitals (1 when zero), which a text's height gives in drawing units.
    static const QFont& font();
    static double ascent();
    static double line_height();
    static double cap_height();

    const TextContent& content() const { return content_; }
    qsizetype line_count() const { return qsizetype(content_.lines.size()); }
    double line_start(qsizetype line) const { return content_.lines[std::size_t(line)].start; }
    double line_width(qsizetype line) const { return content_.lines[std::size_t(line)].width; }
    double baseline(qsizetype line) const { return content_.lines[std::size_t(line)].baseline; }
    QRectF frame() const { return content_.frame; }
    // The length of the first line.
    double advance() const { return content_.lines.empty() ? 0.0 : content_.lines.front().width; }

    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void update_bounds();

    TextContent content_;
    QColor color_ = Qt::black;
    bool over_all_ = false;
    double tallest_ = 0;  // the tallest line's capitals
    QRectF bounds_;
};

}  // namespace korvel
