/*
 * Computes paper formats, scale texts and where a drawing lands on a sheet. lay_out takes the room
 * left by the margins and title block, picks device pixels per drawing unit from an imposed 1:N or
 * by fitting, and returns the drawing rectangle of the room's proportions; Layout::to_device then
 * maps that rectangle onto the room.
 */
#include "page_layout.h"

#include <algorithm>
#include <utility>

namespace korvel::page {

const PageFormat* find_format(QStringView name)
{
    // The first format whose name matches, ignoring case, wins.
    for (const PageFormat& f : PAGE_FORMATS)
        if (name.compare(QLatin1StringView(f.name), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

QSizeF size_mm(const PageFormat& format, Orientation orientation)
{
    const QSizeF portrait(format.width_mm, format.height_mm);
    // A4 in landscape: 210 by 297 becomes 297 by 210.
    return orientation == Orientation::Landscape ? portrait.transposed() : portrait;
}

QSize size_px(const PageFormat& format, Orientation orientation)
{
    const QSize portrait(format.width_px, format.height_px);
    return orientation == Orientation::Landscape ? portrait.transposed() : portrait;
}

QTransform Layout::to_device() const
{
    // Source x grows to the right as on the sheet; source y grows upwards, the sheet's downwards.
    const double sx = area.width() / source.width(), sy = area.height() / source.height();
    // The source's lowest y (top() of a y-up rectangle) lands on the area's bottom, its highest y
    // on the area's top; x keeps its direction.
    return QTransform(sx, 0, 0, -sy, area.left() - source.left() * sx, area.bottom() + source.top() * sy);
}

namespace {

// A rectangle with a side of zero length (a lone horizontal line) is given a hundredth of the
// other side; one with no extent at all is 0,0 to 100,100.
QRectF laid_out_rect(const QRectF& source)
{
    QRectF r = source.normalized();
    const double w = r.width(), h = r.height();
    // The negated tests also catch NaN sizes. A horizontal line from 0,0 to 400,0 gets 2 units
    // above and below: a height of 4, a hundredth of 400.
    if (!(w > 0) && !(h > 0)) return QRectF(0, 0, 100, 100);
    if (!(h > 0)) r.adjust(0, -w / 200, 0, w / 200);
    if (!(w > 0)) r.adjust(-h / 200, 0, h / 200, 0);
    return r;
}

}  // namespace

Layout lay_out(const QRectF& sheet, double px_per_mm, bool title_block, int scale, double unit_metres,
               const QRectF& source)
{
    Layout out;
    const double m = MARGIN_MM * px_per_mm;
    const double t = title_block ? TITLE_BLOCK_MM * px_per_mm : 0.0;
    // At least one pixel each way, so that a sheet smaller than its margins still gives a positive
    // scale below.
    out.area = QRectF(sheet.left() + m, sheet.top() + m, std::max(1.0, sheet.width() - 2 * m),
                      std::max(1.0, sheet.height() - 2 * m - t));
    if (title_block) out.title_block = QRectF(sheet.left() + m, sheet.bottom() - m - t, sheet.width() - 2 * m, t);
    const QRectF from = laid_out_rect(source);
    // Device pixels per drawing unit.
    double k;
    if (scale > 0) {
        // A unit in metres is 1000 × unit_metres millimetres on the ground, divided by N on paper:
        // 1 m units at 1:100 with 10 px/mm give 100 px per unit.
        k = px_per_mm * 1000.0 * unit_metres / scale;
    } else {
        const double pad = 2 * FIT_PAD_MM * px_per_mm;
        // The padding never takes more than half the room.
        const double w = std::max(out.area.width() - pad, out.area.width() / 2);
        const double h = std::max(out.area.height() - pad, out.area.height() / 2);
        // The smaller ratio keeps the whole rectangle inside the room.
        k = std::min(w / from.width(), h / from.height());
    }
    const QSizeF shown(out.area.width() / k, out.area.height() / k);
    // Centred on the laid-out rectangle but of the room's proportions; at an imposed scale it can
    // be smaller than that rectangle.
    out.source = QRectF(from.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    return out;
}

QSizeF ground_covered(QSizeF sheet_mm, bool title_block, int scale, double unit_metres)
{
    const double w = sheet_mm.width() - 2 * MARGIN_MM;
    const double h = sheet_mm.height() - 2 * MARGIN_MM - (title_block ? TITLE_BLOCK_MM : 0.0);
    // Paper millimetres × N / 1000 give metres, divided by unit_metres give units: 277 by 190 mm
    // at 1:100 in metre units cover 27.7 by 19.
    const double k = double(scale) / 1000.0 / unit_metres;
    return {w * k, h * k};
}

QString scale_text(int scale)
{
    // Any denominator below 1 reads as fitted.
    return scale > 0 ? QStringLiteral("1:%1").arg(scale) : QString::fromUtf8("Ajustée");
}

std::optional<int> parse_scale(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.compare(u"ajuster", Qt::CaseInsensitive) == 0) return 0;
    // " 1:50 " gives 50, as does "50"; "1:0" fails the range test below.
    const QStringView number = t.startsWith(u"1:") ? t.mid(2) : t;
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 1 || n > 1000000) return std::nullopt;
    return n;
}

}  // namespace korvel::page
