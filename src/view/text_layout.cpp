/*
 * Turns what a single-line text entity says of its placement into one transform from the text's
 * own space to the drawing, maps a font's layout coordinates into that space, and breaks a
 * paragraph into lines by a caller's measure. The functions share no state; callers apply
 * font_to_text_space first and the placement transform after it.
 */
#include "text_layout.h"

#include <QLineF>

#include <cmath>
#include <numbers>

namespace korvel {

QTransform text_line_transform(const TextLinePlacement& p, double advance, double descent)
{
    const double width_factor = p.width_factor > 0 ? p.width_factor : 1.0;
    const double height = p.height > 0 ? p.height : 1.0;
    // Spanning needs both points, a positive advance and a base of nonzero length; the divisions
    // below rely on all three.
    const bool spans = (p.horizontal == 3 || p.horizontal == 5) && p.second && advance > 0 &&
                       QLineF(p.first, *p.second).length() > 0;
    if (spans) {
        const QLineF base(p.first, *p.second);
        // Example: a base 10 long over an advance of 5 gives sx 2; an aligned text with width
        // factor 0.5 then gets sy 4, while a fit text keeps its height.
        const double sx = base.length() / advance;
        const double sy = p.horizontal == 3 ? sx / width_factor : height;
        const double shear = std::tan(p.oblique * std::numbers::pi / 180);
        return QTransform::fromScale(sx, sy) * QTransform(1, 0, shear, 1, 0, 0) *
               QTransform::fromScale(p.backward ? -1 : 1, p.upside_down ? -1 : 1) *
               QTransform().rotateRadians(std::atan2(base.dy(), base.dx())) * QTransform::fromTranslate(p.first.x(), p.first.y());
    }
    // Aligned and fit without their two points fall back to the left, as others read them.
    const int horizontal = p.horizontal == 3 || p.horizontal == 5 ? 0 : p.horizontal;
    double along = 0, up = 0;
    switch (horizontal) {
    case 1: case 4: along = advance / 2; break;
    case 2: along = advance; break;
    default: break;
    }
    // Middle (4) on the baseline also centres vertically, read as vertical 2.
    switch (p.horizontal == 4 && p.vertical == 0 ? 2 : p.vertical) {
    // In units of the capitals' height: bottom lowers the text by the descent, middle and top by
    // half and all of the capitals.
    case 1: up = -descent; break;
    case 2: up = 0.5; break;
    case 3: up = 1.0; break;
    default: break;
    }
    const bool justified = p.horizontal != 0 || p.vertical != 0;
    const QPointF origin = justified && p.second ? *p.second : p.first;
    const double sx = height * width_factor;
    const double shear = std::tan(p.oblique * std::numbers::pi / 180);
    // The letters lean about their baseline; the box they are justified by is the upright one.
    return QTransform::fromScale(sx, height) * QTransform::fromTranslate(-along * sx, 0) *
           QTransform(1, 0, shear, 1, 0, 0) * QTransform::fromTranslate(0, -up * height) *
           QTransform::fromScale(p.backward ? -1 : 1, p.upside_down ? -1 : 1) * QTransform().rotate(p.rotation) *
           QTransform::fromTranslate(origin.x(), origin.y());
}

QTransform font_to_text_space(double ascent, double cap_height)
{
    // Example: ascent 25, capitals 19 tall: the first baseline, at y 25, goes to 0, and a
    // capital's top, at y 6, goes to 1.
    const double k = 1.0 / (cap_height > 0 ? cap_height : 1.0);
    return QTransform::fromScale(k, -k) * QTransform::fromTranslate(0, ascent * k);
}

QStringList wrap_paragraph(const QString& paragraph, double width, const std::function<double(const QString&)>& measure)
{
    if (measure(paragraph) <= width) return {paragraph};
    // Split on single spaces: a run of spaces yields empty words, which are rejoined with their
    // spaces.
    const QStringList words = paragraph.split(' ');
    QStringList lines;
    QString line = words.front();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString longer = line + ' ' + words[i];
        if (measure(longer) <= width) {
            line = longer;
        } else {
            lines << line;
            line = words[i];
        }
    }
    lines << line;
    return lines;
}

}  // namespace korvel
