/*
 * Paints every icon in code on a 32-unit grid. create_icon wraps a name in a PaintedIconEngine,
 * which Qt asks either to paint into a rectangle or to produce a pixmap. Both go through paint: it
 * fits a centred square into the rectangle, fades the picture for the disabled mode, and calls
 * paint_icon. paint_icon scales the painter from the grid to that square, sets a grey pen of width
 * 2 with no brush, and picks the drawing by name: first an exact match in ICON_PAINTERS, then the
 * "shape_" prefix through paint_shape, otherwise a "?". The painter functions start from that
 * shared pen and brush and may change them freely, because paint_icon saves and restores the
 * painter around them.
 */
#include "icons.h"

#include "core/shapes.h"
#include "view/entity_items.h"

#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

namespace {

// Grey is the default stroke; green and blue mark the point, result or second element that an icon
// stresses.
const QColor GREY(200, 200, 200);
const QColor GREEN(0, 200, 130);
const QColor BLUE(100, 180, 255);

// Round caps and joins, so the ends and corners of short strokes on the small grid look even.
QPen pen(const QColor& colour, double width = 2.0, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(colour, width, style, Qt::RoundCap, Qt::RoundJoin);
    return p;
}

// Filled discs of radius `r` grid units; the save and restore keep the caller's pen and brush for
// the strokes that follow.
void dots(QPainter& p, std::initializer_list<QPointF> points, const QColor& colour = GREEN, double r = 2.5)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (QPointF c : points) p.drawEllipse(c, r, r);
    p.restore();
}

// Two strokes of length `size`, 30° (π/6) either side of the direction from `tip` back towards
// `from`. For tip (4,16) and from (16,16), the back angle is 0 and the strokes end at about
// (8.33,18.5) and (8.33,13.5).
void arrow_head(QPainter& p, QPointF tip, QPointF from, double size = 5.0)
{
    const QLineF back(tip, from);
    const double angle = std::atan2(back.dy(), back.dx());
    const double spread = std::numbers::pi / 6;
    p.drawLine(tip, tip + QPointF(std::cos(angle + spread), std::sin(angle + spread)) * size);
    p.drawLine(tip, tip + QPointF(std::cos(angle - spread), std::sin(angle - spread)) * size);
}

// A cross through the grid's centre (16,16), with a head at each of its four ends.
void four_headed_arrow(QPainter& p)
{
    p.drawLine(QPointF(4, 16), QPointF(28, 16));
    p.drawLine(QPointF(16, 4), QPointF(16, 28));
    arrow_head(p, {4, 16}, {16, 16});
    arrow_head(p, {28, 16}, {16, 16});
    arrow_head(p, {16, 4}, {16, 16});
    arrow_head(p, {16, 28}, {16, 16});
}

// Two grey lines meeting at a corner the fillet and chamfer icons replace.
void corner_lines(QPainter& p)
{
    // The two lines stop short of each other. The fillet's arc, centred at (18,16) with radius 12,
    // joins (18,4) to (6,16), and the chamfer's line joins the same two points.
    p.drawLine(QPointF(6, 28), QPointF(6, 16));
    p.drawLine(QPointF(18, 4), QPointF(28, 4));
}

void centred_text(QPainter& p, const QRectF& box, const QString& text, const QFont& font)
{
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, text);
}

void paint_unknown(QPainter& p)
{
    // Used for any name that neither the table nor the "shape_" prefix matches.
    QFont f("Arial", 16);
    f.setBold(true);
    centred_text(p, QRectF(0, 0, ICON_SIZE, ICON_SIZE), "?", f);
}

void paint_selection(QPainter& p)
{
    p.setBrush(GREY);
    p.setPen(pen(GREY, 1.0));
    // A pointer outline drawn as a single grey-filled polygon.
    p.drawPolygon(QPolygonF({{9, 4}, {9, 26}, {14, 21}, {18, 29}, {21, 27.5}, {17, 20}, {24, 20}}));
}

void paint_line(QPainter& p)
{
    p.drawLine(QPointF(6, 26), QPointF(26, 6));
    dots(p, {{6, 26}, {26, 6}});
}

void paint_polyline(QPainter& p)
{
    p.drawPolyline(QPolygonF({{4, 24}, {12, 8}, {20, 24}, {28, 8}}));
    dots(p, {{4, 24}, {12, 8}, {20, 24}, {28, 8}});
}

void paint_circle_center(QPainter& p)
{
    p.drawEllipse(QPointF(16, 16), 11, 11);
    p.drawLine(QPointF(16, 16), QPointF(27, 16));
    dots(p, {{16, 16}});
}

void paint_circle_2pts(QPainter& p)
{
    p.drawEllipse(QPointF(16, 16), 11, 11);
    dots(p, {{5, 16}, {27, 16}});
}

void paint_rectangle(QPainter& p)
{
    p.drawRect(QRectF(6, 9, 20, 14));
    dots(p, {{6, 23}, {26, 9}});
}

// Qt's arc angles are in sixteenths of a degree, counted anticlockwise from 3 o'clock, so 270*16
// leaves a quarter open.
void paint_arc(QPainter& p) { p.drawArc(QRectF(5, 5, 22, 22), 0, 270 * 16); }

void paint_ellipse(QPainter& p)
{
    p.setPen(pen(GREEN));
    p.drawEllipse(QRectF(3, 8, 26, 16));
}

void paint_spline(QPainter& p)
{
    p.setPen(pen(GREEN));
    QPainterPath path(QPointF(4, 24));
    // Two cubic segments meeting at (16,16). The grey dots sit on the curve's start, join and end,
    // not on its control points.
    path.cubicTo(QPointF(8, 4), QPointF(13, 6), QPointF(16, 16));
    path.cubicTo(QPointF(19, 26), QPointF(24, 28), QPointF(28, 8));
    p.drawPath(path);
    dots(p, {{4, 24}, {16, 16}, {28, 8}}, GREY, 1.8);
}

void paint_point(QPainter& p)
{
    p.drawLine(QPointF(7, 16), QPointF(25, 16));
    p.drawLine(QPointF(16, 7), QPointF(16, 25));
    dots(p, {{16, 16}}, GREEN, 3.5);
}

void paint_hatch(QPainter& p)
{
    const QRectF box(5, 5, 22, 22);
    p.drawRect(box);
    p.save();
    p.setClipRect(box);
    p.setPen(pen(GREY, 1.2));
    // d runs -16, -10, -4, 2, 8, 14 and 20, giving seven 45° lines from the bottom edge to 22
    // units to the right on the top edge. The clip hides the parts outside the box: for d = -16
    // the line runs from (-11,27) to (11,5).
    for (double d = -16; d <= 22; d += 6) p.drawLine(QPointF(box.left() + d, box.bottom()), QPointF(box.left() + d + 22, box.top()));
    p.restore();
}

void paint_freehand(QPainter& p)
{
    p.setPen(pen(BLUE));
    QPainterPath wave(QPointF(3, 22));
    wave.cubicTo(QPointF(7, 12), QPointF(10, 30), QPointF(14, 22));
    wave.cubicTo(QPointF(17, 16), QPointF(18, 18), QPointF(21, 13));
    p.drawPath(wave);
    // A thick grey stroke just past the wave's end at (21,13), with a green dot between them.
    p.setPen(pen(GREY, 4.0));
    p.drawLine(QPointF(24, 10), QPointF(29, 5));
    dots(p, {{21.5, 12.5}}, GREEN, 2.0);
}

void paint_measure(QPainter& p)
{
    p.setPen(pen(GREEN));
    p.drawLine(QPointF(4, 20), QPointF(28, 20));
    p.setPen(pen(GREY, 1.5));
    // The end ticks at 4 and 28 start at y = 12 and the inner ones at 15, so the ends stand 8
    // units tall and the inner marks 5.
    for (double x : {4.0, 12.0, 20.0, 28.0}) p.drawLine(QPointF(x, x == 4.0 || x == 28.0 ? 12 : 15), QPointF(x, 20));
}

void paint_block(QPainter& p)
{
    p.setPen(pen(GREEN));
    p.drawRect(QRectF(6, 6, 20, 20));
    p.drawLine(QPointF(16, 6), QPointF(16, 26));
    p.drawLine(QPointF(6, 16), QPointF(26, 16));
}

void paint_move(QPainter& p) { four_headed_arrow(p); }

void paint_move_ref(QPainter& p)
{
    four_headed_arrow(p);
    dots(p, {{25, 25}}, GREEN, 3.0);
}

void paint_copy(QPainter& p)
{
    p.drawRect(QRectF(4, 4, 15, 15));
    p.setPen(pen(GREY, 1.5, Qt::DashLine));
    p.drawRect(QRectF(13, 13, 15, 15));
}

void paint_rotate(QPainter& p)
{
    const QRectF box(6, 6, 20, 20);
    p.drawArc(box, 90 * 16, 300 * 16);
    // The arc ends at 30 degrees, running anticlockwise: the head points along the tangent there.
    const double a = 30.0 * std::numbers::pi / 180.0;
    // Screen y points down, so the sine is subtracted: the arc's end is at (16 + 10·cos 30°, 16 −
    // 10·sin 30°) ≈ (24.66, 11).
    const QPointF end(16 + 10 * std::cos(a), 16 - 10 * std::sin(a));
    // The derivative of (cos a, −sin a), i.e. the direction of travel on screen. Placing `from` 6
    // units behind the tip along it makes the head point forward.
    const QPointF tangent(-std::sin(a), -std::cos(a));
    arrow_head(p, end, end - tangent * 6);
}

void paint_mirror(QPainter& p)
{
    p.drawPolygon(QPolygonF({{4, 24}, {13, 24}, {13, 8}}));
    p.setPen(pen(GREEN));
    p.drawPolygon(QPolygonF({{28, 24}, {19, 24}, {19, 8}}));
    p.setPen(pen(GREY, 1.2, Qt::DashLine));
    p.drawLine(QPointF(16, 3), QPointF(16, 29));
}

void paint_offset(QPainter& p)
{
    p.drawLine(QPointF(4, 22), QPointF(22, 4));
    p.setPen(pen(BLUE, 2.0, Qt::DashLine));
    p.drawLine(QPointF(10, 28), QPointF(28, 10));
    p.setPen(pen(GREY, 1.5));
    p.drawLine(QPointF(13, 13), QPointF(19, 19));
    // (13,13) lies on the first line (x + y = 26) and (19,19) on the dashed one (x + y = 38), so
    // the arrow spans exactly the offset between them.
    arrow_head(p, {19, 19}, {13, 13}, 4.0);
}

void paint_fillet(QPainter& p)
{
    corner_lines(p);
    p.setPen(pen(GREEN));
    p.drawArc(QRectF(6, 4, 24, 24), 90 * 16, 90 * 16);
}

void paint_chamfer(QPainter& p)
{
    corner_lines(p);
    p.setPen(pen(GREEN));
    p.drawLine(QPointF(6, 16), QPointF(18, 4));
}

void paint_scale(QPainter& p)
{
    // Both squares share the bottom-left corner (5,27): the grey one has a side of 8 and the green
    // one a side of 22.
    p.drawRect(QRectF(5, 19, 8, 8));
    p.setPen(pen(GREEN));
    p.drawRect(QRectF(5, 5, 22, 22));
}

void paint_stretch(QPainter& p)
{
    p.drawPolyline(QPolygonF({{4, 27}, {16, 10}, {28, 27}}));
    p.setPen(Qt::NoPen);
    p.setBrush(GREEN);
    // The green 7-unit square is centred on the apex (16,10).
    p.drawRect(QRectF(12.5, 6.5, 7, 7));
}

void paint_array(QPainter& p)
{
    p.setPen(pen(GREY, 1.5));
    // Two rows of three 6-unit squares, with 9 units from one column to the next.
    for (double y : {8.0, 18.0})
        for (double x : {4.0, 13.0, 22.0}) p.drawRect(QRectF(x, y, 6, 6));
}

void paint_text(QPainter& p)
{
    QFont f("Arial", 16);
    f.setBold(true);
    centred_text(p, QRectF(0, 0, ICON_SIZE, ICON_SIZE), "A", f);
}

void paint_dimension(QPainter& p)
{
    p.setPen(pen(GREY, 1.5));
    p.drawLine(QPointF(4, 22), QPointF(28, 22));
    p.drawLine(QPointF(4, 16), QPointF(4, 28));
    p.drawLine(QPointF(28, 16), QPointF(28, 28));
    p.drawLine(QPointF(2, 25), QPointF(6, 19));
    p.drawLine(QPointF(26, 25), QPointF(30, 19));
    // An 8-point "10" centred above the dimension line, in the band from y = 4 to 18.
    centred_text(p, QRectF(4, 4, 24, 14), "10", QFont("Arial", 8));
}

void paint_zoom_extents(QPainter& p)
{
    // `a` and `b` are the near and far corners of the square from 4 to 28, and `l` is the length
    // of each leg of the four L-shaped corner marks.
    const double a = 4, b = 28, l = 7;
    p.drawPolyline(QPolygonF({{a, a + l}, {a, a}, {a + l, a}}));
    p.drawPolyline(QPolygonF({{b - l, a}, {b, a}, {b, a + l}}));
    p.drawPolyline(QPolygonF({{b, b - l}, {b, b}, {b - l, b}}));
    p.drawPolyline(QPolygonF({{a + l, b}, {a, b}, {a, b - l}}));
    p.setPen(pen(GREEN));
    p.drawRect(QRectF(10, 10, 12, 12));
}

// A sheet with its corner folded.
void paint_sheet(QPainter& p)
{
    p.drawPolygon(QPolygonF({{7, 3}, {19, 3}, {25, 9}, {25, 29}, {7, 29}}));
    // The fold: two edges meeting at (19,9) that cut off the corner between (19,3) and (25,9).
    p.drawPolyline(QPolygonF({{19, 3}, {19, 9}, {25, 9}}));
}

void paint_file_new(QPainter& p)
{
    paint_sheet(p);
    p.setPen(pen(GREEN, 2.5));
    p.drawLine(QPointF(16, 14), QPointF(16, 24));
    p.drawLine(QPointF(11, 19), QPointF(21, 19));
}

void paint_file_open(QPainter& p)
{
    p.drawPolygon(QPolygonF({{3, 8}, {11, 8}, {14, 11}, {27, 11}, {27, 27}, {3, 27}}));
    p.setPen(pen(BLUE));
    // An alpha of 90 out of 255 lets the folder's back show through its open flap.
    p.setBrush(QColor(100, 180, 255, 90));
    p.drawPolygon(QPolygonF({{3, 27}, {8, 16}, {30, 16}, {27, 27}}));
}

void paint_file_save(QPainter& p)
{
    p.drawPolygon(QPolygonF({{4, 4}, {24, 4}, {28, 8}, {28, 28}, {4, 28}}));
    p.drawRect(QRectF(9, 4, 13, 8));
    p.setPen(pen(GREEN));
    p.drawRect(QRectF(8, 17, 16, 11));
    p.drawLine(QPointF(18, 6), QPointF(18, 10));
}

using Painter = void (*)(QPainter&);

// Searched in order by exact, case-sensitive name; a name not found here falls through to the
// "shape_" test or the "?".
constexpr std::array<std::pair<std::string_view, Painter>, 31> ICON_PAINTERS = {{
    {"file_new", paint_file_new},     {"file_open", paint_file_open},
    {"file_save", paint_file_save},
    {"selection", paint_selection},   {"line", paint_line},
    {"polyline", paint_polyline},     {"circle_center", paint_circle_center},
    {"circle_2pts", paint_circle_2pts}, {"rectangle", paint_rectangle},
    {"arc", paint_arc},               {"ellipse", paint_ellipse},
    {"spline", paint_spline},         {"point", paint_point},
    {"hatch", paint_hatch},           {"freehand", paint_freehand},
    {"measure", paint_measure},       {"block", paint_block},
    {"move", paint_move},             {"move_ref", paint_move_ref},
    {"copy", paint_copy},             {"rotate", paint_rotate},
    {"mirror", paint_mirror},         {"offset", paint_offset},
    {"fillet", paint_fillet},         {"chamfer", paint_chamfer},
    {"scale", paint_scale},           {"stretch", paint_stretch},
    {"array", paint_array},           {"text", paint_text},
    {"dimension", paint_dimension},   {"zoom_extents", paint_zoom_extents},
}};

// The shape as its block draws it (core/shapes), in green, its unit square over the icon's
// middle with y up.
void paint_shape(QPainter& p, std::string_view type)
{
    const ShapeContent content = shape_content(type);
    QPainterPath unit;
    const std::vector<dxf::LwVertex>& v = content.outline;
    // The outline is closed: the modulo joins the last vertex back to the first, so 4 vertices
    // give 4 segments (0→1, 1→2, 2→3, 3→0). Each segment takes the bulge stored on its starting
    // vertex.
    if (!v.empty()) {
        unit.moveTo(v[0].x, v[0].y);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const dxf::LwVertex& next = v[(i + 1) % v.size()];
            bulge_arc_to(unit, {v[i].x, v[i].y}, {next.x, next.y}, v[i].bulge);
        }
        unit.closeSubpath();
    }
    // The optional circle is centred on the unit origin.
    if (content.circle_radius) unit.addEllipse(QPointF(0, 0), *content.circle_radius, *content.circle_radius);
    // Each loose line starts its own subpath, so it is not joined to the outline.
    for (const auto& [a, b] : content.lines) {
        unit.moveTo(a);
        unit.lineTo(b);
    }
    const double side = 22;
    // This scales by 22, flips y and moves the origin to the grid's centre: the unit point
    // (0.5,0.5) maps to (27,5), so a unit square centred on the origin spans 5 to 27.
    const QTransform to_icon(side, 0, 0, -side, ICON_SIZE / 2.0, ICON_SIZE / 2.0);
    p.setPen(pen(GREEN));
    p.drawPath(to_icon.map(unit));
}

// Paints the icon's picture, drawn on a grid of ICON_SIZE units, over the painter's square.
void paint_icon(QPainter& p, const QString& name, const QRectF& square)
{
    // The save here is what lets the painter functions change the pen, brush or font without
    // affecting the caller.
    p.save();
    p.translate(square.topLeft());
    // From grid to square: for a 48-pixel square the factor is 1.5, so the grid point (16,16)
    // lands 24 pixels in from the square's top-left corner.
    p.scale(square.width() / ICON_SIZE, square.height() / ICON_SIZE);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(pen(GREY));
    p.setBrush(Qt::NoBrush);

    const std::string key = name.toStdString();
    constexpr std::string_view SHAPE_PREFIX = "shape_";
    const auto it = std::find_if(ICON_PAINTERS.begin(), ICON_PAINTERS.end(), [&](const auto& e) { return e.first == key; });
    // An exact table match comes first, so a name in the table is never treated as a shape even if
    // it starts with "shape_".
    if (it != ICON_PAINTERS.end()) it->second(p);
    else if (std::string_view(key).starts_with(SHAPE_PREFIX)) paint_shape(p, std::string_view(key).substr(SHAPE_PREFIX.size()));
    else paint_unknown(p);
    p.restore();
}

// Paints the picture at the size and screen scale asked for, so that an icon stays sharp on a
// screen scaled 1.5 or 2 and in a toolbar of any icon size.
class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(QString name) : name_(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The largest centred square: a 40×24 rectangle gives a side of 24 with an x offset of 8
        // and a y offset of 0.
        const int side = std::min(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side, side);
        painter->save();
        // A disabled entry shows its picture faded, as the desktop's own icons do.
        if (mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * 0.35);
        paint_icon(*painter, name_, square);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A plain pixmap is the scaled one at a ratio of 1, so both requests share a single
        // drawing path.
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels already; QIcon sets the ratio afterwards.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        // Filled with transparency first, so everything around the picture stays see-through on
        // any background.
        QPixmap out(size);
        out.fill(Qt::transparent);
        QPainter p(&out);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return out;
    }

    // The engine can draw at any size, so it reports the requested size unchanged.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // A copy of the engine needs only the name, since everything else is drawn again on request.
    QIconEngine* clone() const override { return new PaintedIconEngine(name_); }
    QString key() const override { return QStringLiteral("korvel-painted"); }

private:
    QString name_;
};

}  // namespace

// The QIcon takes the engine and asks it for every size and mode it needs.
QIcon create_icon(const QString& name) { return QIcon(new PaintedIconEngine(name)); }

}  // namespace korvel
