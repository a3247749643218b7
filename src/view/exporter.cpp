/*
 * Writes one page of the canvas's drawing as PDF, SVG, PNG or JPEG, or prints it, always through
 * paint_on, which opens a painter on the device and calls paint_page in plot condition. paint_page
 * lays the sheet out with page::lay_out, renders the scene turned over so that the drawing's y
 * points up the sheet, then adds the title block. export_page writes through a QSaveFile that is
 * committed only when the chosen writer and the file both report no failure; each failure comes
 * back as a message. SVG takes a detour: PageCoordinates splits the painting into a clipped SVG
 * and a plain SVG in exact page coordinates, and clipped_page merges the two into one document.
 */
#include "exporter.h"

#include "canvas.h"
#include "plot_condition.h"

#include "core/document.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsScene>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QStringList>
#include <QSvgGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace korvel {

namespace {

// Pixels per millimetre of the SVG's 96 dots per inch.
constexpr double SVG_PX_PER_MM = 96.0 / 25.4;

// Lines without a lineweight of their own: 0.2 mm, at least one device pixel.
double auto_width(double px_per_mm) { return std::max(1.0, 0.2 * px_per_mm); }

// Arial at a whole pixel size, rounded to the nearest and never below 1: a request of 0.4 px
// rounds to 0 and is raised to 1.
QFont title_font(double pixels, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

// A painter on the device, in plot condition for the whole of its page.
std::optional<QString> paint_on(QPaintDevice& device, Canvas& canvas, const QRectF& sheet, double px_per_mm,
                                double line_px, const PageSetup& setup, bool smooth)
{
    QPainter painter;
    // Returns the reason as soon as the device refuses a painter; nullopt is returned only after
    // both begin and end succeed.
    if (!painter.begin(&device)) return QString::fromUtf8("le dessin de la page n'a pas pu commencer");
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.setRenderHint(QPainter::TextAntialiasing, smooth);
    // Constructed before painting and destroyed only when the function returns, so it spans
    // paint_page and painter.end() alike.
    const PlotCondition plot(canvas, line_px, px_per_mm);
    // The document's unit factor tells the layout how many metres one drawing unit is, which an
    // imposed scale needs.
    paint_page(painter, *canvas.scene, sheet, px_per_mm, setup, canvas.document->unit_factor(), plot_source(canvas));
    // Ending can fail on its own, for instance when the device cannot finish its output, so it is
    // reported with its own message.
    if (!painter.end()) return QString::fromUtf8("la page n'a pas pu être terminée");
    return std::nullopt;
}

std::optional<QString> write_pdf(QSaveFile& file, Canvas& canvas, const PageSetup& setup)
{
    // The PDF goes straight into the save file; export_page decides afterwards whether it is
    // committed.
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("Korvel"));
    if (setup.title_block) writer.setTitle(setup.title_block->title);
    const auto orientation =
        setup.orientation == page::Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    // Zero margins make the whole sheet paintable, with the paper size taken from the format's
    // page size id.
    writer.setPageLayout(QPageLayout(QPageSize(setup.format->id), orientation, QMarginsF(), QPageLayout::Millimeter));
    // The writer's true resolution, not the page's rounded pixel width: the scale stays exact.
    const double p = writer.resolution() / 25.4;
    // The sheet is the writer's whole page in device pixels; at 1200 dpi, p = 47.244 px/mm and
    // auto_width gives 0.2 × 47.244 = 9.45 px.
    return paint_on(writer, canvas, QRectF(0, 0, writer.width(), writer.height()), p, auto_width(p), setup, true);
}

// The SVG of the drawing's part (`drawing`) shown through a clip of `area` (page pixels), then the
// SVG of the rest of the page (`rest`): one document. Qt's SVG writer keeps no clip of its own.
QByteArray clipped_page(const QByteArray& drawing, const QByteArray& rest, const QRectF& area)
{
    QByteArray out;
    // The merged document is written into `out`.
    QXmlStreamWriter writer(&out);
    // Copies the children of the document's root, those of `skipped` names left out with their
    // content; `root` is called with the root's start.
    auto copy = [&writer](const QByteArray& svg, const std::function<void(const QXmlStreamReader&)>& root,
                          const QStringList& skipped) {
        QXmlStreamReader in(svg);
        // Without namespace processing, prefixed names such as xlink:href are copied exactly as
        // they stand.
        in.setNamespaceProcessing(false);
        // Depth counts open elements: the root is at depth 1 and its children at depth 2.
        int depth = 0;
        while (!in.atEnd()) {
            switch (in.readNext()) {
            case QXmlStreamReader::StartElement:
                // The root's start goes to the callback instead of being copied, so the caller
                // decides how the output root opens.
                if (depth++ == 0) {
                    root(in);
                    break;
                }
                // Only the root's direct children are skipped; skipCurrentElement consumes through
                // the element's end, so no EndElement arrives and depth must be taken back here.
                if (depth == 2 && skipped.contains(in.name())) {
                    in.skipCurrentElement();
                    --depth;
                    break;
                }
                writer.writeStartElement(in.qualifiedName().toString());
                for (const QXmlStreamAttribute& a : in.attributes())
                    writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
                break;
            case QXmlStreamReader::EndElement:
                // The root's own end, where depth falls to 0, is never written: the output root
                // stays open for the second document and is closed after both copies.
                if (--depth > 0) writer.writeEndElement();
                break;
            case QXmlStreamReader::Characters:
                // Text outside the root, such as whitespace around it, is dropped.
                if (depth > 0) writer.writeCharacters(in.text().toString());
                break;
            default: break;
            }
        }
        // False on malformed XML, which makes the whole merge fail.
        return !in.hasError();
    };
    writer.writeStartDocument();
    // The drawing's root is reopened with all its attributes, followed by a clipPath of the area
    // and a group that uses it; the drawing's children then land inside that group.
    const bool ok = copy(drawing, [&](const QXmlStreamReader& in) {
        writer.writeStartElement(in.qualifiedName().toString());
        for (const QXmlStreamAttribute& a : in.attributes())
            writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        writer.writeStartElement(QStringLiteral("defs"));
        writer.writeStartElement(QStringLiteral("clipPath"));
        writer.writeAttribute(QStringLiteral("id"), QStringLiteral("drawing-area"));
        writer.writeStartElement(QStringLiteral("rect"));
        // Each coordinate is written with three decimals: an x of 12.34567 becomes "12.346".
        for (const auto& [name, value] : {std::pair{"x", area.x()}, std::pair{"y", area.y()},
                                          std::pair{"width", area.width()}, std::pair{"height", area.height()}})
            writer.writeAttribute(QLatin1String(name), QString::number(value, 'f', 3));
        writer.writeEndElement();
        writer.writeEndElement();
        writer.writeEndElement();
        writer.writeStartElement(QStringLiteral("g"));
        writer.writeAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#drawing-area)"));
    }, {}) && [&] {
        writer.writeEndElement();  // the clipped group
        // The rest's root start is dropped, and so are its title, description and defs, so that
        // the root reopened from the first document stays the only one and its title and
        // description are not repeated.
        return copy(rest, [](const QXmlStreamReader&) {}, {QStringLiteral("title"), QStringLiteral("desc"), QStringLiteral("defs")});
    }();
    // Closes the root opened from the drawing's start element.
    writer.writeEndElement();
    writer.writeEndDocument();
    // An empty result is how write_svg learns that the merge failed.
    return ok ? out : QByteArray();
}

// A device that hands what is painted on it to other painters in page coordinates. Qt's SVG
// writer keeps six significant digits of what it is given and writes the painter's transformation
// beside: the coordinates of a plan placed in its country's grid (650 000 000 mm) lose every
// detail there. This engine maps each shape to the page itself, in double precision, and hands it
// on untransformed; a text keeps the linear part of its transformation, placed from the page.
// What is painted under a clip (the drawing, cut to its area) goes to `clipped`, with the clip's
// bounds kept in `clip`; the rest to `plain`.
class PageCoordinates final : public QPaintDevice {
public:
    // `size` is the page in SVG pixels, which the device reports as its width and height.
    PageCoordinates(QPainter& clipped, QPainter& plain, QSize size) : engine_(clipped, plain), size_(size) {}
    // paintEngine is const, hence the mutable engine.
    QPaintEngine* paintEngine() const override { return &engine_; }
    // The page-pixel bounds of the last clip the painter set.
    QRectF clip() const { return engine_.clip; }

protected:
    // Reports 96 dpi, matching the SVG writers, with millimetres truncated from pixels: 1122 px /
    // 3.7795 = 296.9 gives 296 mm.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return int(size_.width() / SVG_PX_PER_MM);
        case PdmHeightMM: return int(size_.height() / SVG_PX_PER_MM);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        // Claiming every feature makes QPainter hand each primitive to this engine as it is,
        // instead of converting it first.
        Engine(QPainter& clipped, QPainter& plain) : QPaintEngine(AllFeatures), clipped_(clipped), plain_(plain) {}
        // Nothing to open or close here: write_svg begins and ends the two target painters.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState& state) override
        {
            const DirtyFlags f = state.state();
            // The transformation is kept here and never forwarded; it is updated before the clip
            // below, so a clip that arrives together with a new transformation is mapped with the
            // new one.
            if (f & DirtyTransform) to_page_ = state.transform();
            if (f & DirtyClipPath) clip_to(state.clipOperation(), state.clipPath().boundingRect());
            if (f & DirtyClipRegion) clip_to(state.clipOperation(), state.clipRegion().boundingRect());
            // Turning the clip off sends the next shapes to the plain painter.
            if ((f & DirtyClipEnabled) && !state.isClipEnabled()) target_ = &plain_;
            // Both painters get every state change, since a later clip change may switch the
            // target before the state changes again.
            for (QPainter* p : {&clipped_, &plain_}) {
                if (f & DirtyPen) p->setPen(state.pen());
                if (f & DirtyBrush) p->setBrush(state.brush());
                if (f & DirtyFont) p->setFont(state.font());
                if (f & DirtyOpacity) p->setOpacity(state.opacity());
                if (f & DirtyHints) p->setRenderHints(state.renderHints());
            }
        }
        // Public so that PageCoordinates::clip can read it; only a bounding rectangle is kept, so
        // every clip becomes a rectangle.
        QRectF clip;
        // The path is mapped in double precision and drawn by a target whose own transformation
        // stays the identity.
        void drawPath(const QPainterPath& path) override { target_->drawPath(to_page_.map(path)); }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
        {
            const QPolygonF mapped = to_page_.map(QPolygonF(QList<QPointF>(points, points + count)));
            // Polyline mode strokes without closing; the other modes fill with the matching rule.
            if (mode == PolylineMode) target_->drawPolyline(mapped);
            else target_->drawPolygon(mapped, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        }
        void drawLines(const QLineF* lines, int count) override
        {
            QList<QLineF> mapped;
            mapped.reserve(count);
            for (int i = 0; i < count; ++i) mapped << to_page_.map(lines[i]);
            target_->drawLines(mapped);
        }
        void drawPoints(const QPointF* points, int count) override
        {
            target_->drawPoints(to_page_.map(QPolygonF(QList<QPointF>(points, points + count))));
        }
        void drawRects(const QRectF* rects, int count) override
        {
            // Rectangles go out as mapped polygons, because a rotated transformation would not
            // keep them rectangles.
            for (int i = 0; i < count; ++i) target_->drawPolygon(to_page_.map(QPolygonF(rects[i])));
        }
        void drawEllipse(const QRectF& rect) override
        {
            QPainterPath path;
            // An ellipse becomes a path so that drawPath maps it like any other shape.
            path.addEllipse(rect);
            drawPath(path);
        }
        void drawTextItem(const QPointF& at, const QTextItem& text) override
        {
            // Only rotation, scale and shear are kept, so the glyphs keep their orientation while
            // the translation is dropped.
            const QTransform linear(to_page_.m11(), to_page_.m12(), to_page_.m21(), to_page_.m22(), 0, 0);
            target_->setTransform(linear);
            // The page point is taken back through the inverse of the linear part, so that the
            // target, applying that part, draws the text at the page point: under scale(1, −1),
            // page point (100, 50) is passed as (100, −50) and comes out at (100, 50).
            target_->drawTextItem(linear.inverted().map(to_page_.map(at)), text);
            // Reset so that the shapes that follow stay untransformed.
            target_->resetTransform();
        }
        void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override
        {
            // Pixmaps and images are not mapped point by point; the full transformation is handed
            // to the target for them.
            target_->setTransform(to_page_);
            target_->drawPixmap(r, pixmap, sr);
            target_->resetTransform();
        }
        void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override
        {
            target_->setTransform(to_page_);
            target_->drawImage(r, image, sr, flags);
            target_->resetTransform();
        }

    private:
        void clip_to(Qt::ClipOperation operation, const QRectF& bounds)
        {
            // Switching the clip off routes to the plain painter and keeps the last clip's bounds.
            if (operation == Qt::NoClip) {
                target_ = &plain_;
                return;
            }
            clip = to_page_.mapRect(bounds);
            target_ = &clipped_;
        }

        QPainter& clipped_;
        QPainter& plain_;
        // Shapes go to the plain painter until a clip arrives.
        QPainter* target_ = &plain_;
        QTransform to_page_;
    };
    mutable Engine engine_;
    QSize size_;
};

std::optional<QString> write_svg(QSaveFile& file, Canvas& canvas, const PageSetup& setup)
{
    const QSizeF mm = page::size_mm(*setup.format, setup.orientation);
    // Pixels are truncated from millimetres: a 297 × 210 mm sheet gives 1122 × 793 px.
    const QSize size(int(mm.width() * SVG_PX_PER_MM), int(mm.height() * SVG_PX_PER_MM));
    // Index 0 receives the clipped drawing and index 1 the rest of the page; their order matches
    // PageCoordinates' arguments.
    QBuffer parts[2];
    QSvgGenerator svg[2];
    QPainter painters[2];
    for (int i = 0; i < 2; ++i) {
        parts[i].open(QIODevice::WriteOnly);
        svg[i].setOutputDevice(&parts[i]);
        svg[i].setResolution(96);
        svg[i].setSize(size);
        // The view box equals the size, so one SVG user unit is one pixel and page coordinates
        // pass through unchanged.
        svg[i].setViewBox(QRect(QPoint(0, 0), size));
        if (setup.title_block) svg[i].setTitle(setup.title_block->title);
        svg[i].setDescription(QStringLiteral("Korvel"));
        if (!painters[i].begin(&svg[i])) return QString::fromUtf8("le dessin de la page n'a pas pu commencer");
    }
    PageCoordinates page(painters[0], painters[1], size);
    // A line width of 1.0 px is what auto_width would give here as well: 0.2 × 3.78 = 0.76 px,
    // raised to 1.
    if (auto failed = paint_on(page, canvas, QRectF(QPointF(0, 0), size), SVG_PX_PER_MM, 1.0, setup, true))
        return failed;
    // The generators finish their documents only when their painters end, so both buffers are read
    // after this.
    for (QPainter& p : painters)
        if (!p.end()) return QString::fromUtf8("la page n'a pas pu être terminée");
    const QByteArray whole = clipped_page(parts[0].data(), parts[1].data(), page.clip());
    if (whole.isEmpty()) return QString::fromUtf8("la page SVG n'a pas pu être assemblée");
    // The write's result is not checked here; export_page reads the file's error state afterwards.
    file.write(whole);
    return std::nullopt;
}

std::optional<QString> write_image(QSaveFile& file, Canvas& canvas, const PageSetup& setup, FileType type)
{
    const QSize size = page::size_px(*setup.format, setup.orientation);
    // The paper is white and opaque: without an alpha channel the file is written faster and smaller.
    QImage image(size, QImage::Format_RGB32);
    // A null image means the pixels could not be allocated, so the size goes into the message.
    if (image.isNull()) return QString::fromUtf8("mémoire insuffisante pour une image de %1 × %2 pixels")
        .arg(size.width()).arg(size.height());
    // White paper, since drawing on an RGB32 image leaves the unpainted pixels as they were
    // filled.
    image.fill(Qt::white);
    // Pixels per millimetre along the width: for example, 3508 px across 297 mm gives 11.81 px/mm,
    // and auto_width gives 2.36 px.
    const double p = size.width() / page::size_mm(*setup.format, setup.orientation).width();
    if (auto failed = paint_on(image, canvas, QRectF(QPointF(0, 0), size), p, auto_width(p), setup, true))
        return failed;
    QImageWriter writer(&file, type == FileType::Png ? "png" : "jpeg");
    // Only PNG or JPEG reach this function: JPEG gets quality 92, PNG the compression level below.
    if (type == FileType::Jpeg) writer.setQuality(92);
    // A plan is mostly white paper: zlib's fastest level packs it nearly as well, several times sooner.
    else writer.setCompression(1);
    if (!writer.write(image)) return writer.errorString();
    return std::nullopt;
}

}  // namespace

const FileTypeInfo& file_type_info(FileType type)
{
    // A linear search of the four entries; the assertion holds because every FileType has one.
    const auto it = std::find_if(FILE_TYPES.begin(), FILE_TYPES.end(), [type](const FileTypeInfo& t) { return t.type == type; });
    Q_ASSERT(it != FILE_TYPES.end());
    return *it;
}

std::optional<FileType> file_type_of(const QString& path)
{
    // The suffix after the last dot, lowercased: "Plan.PDF" gives "pdf" → Pdf, while "a.tar.gz"
    // gives "gz" → none.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The table lists ".jpg", so the other common spelling is accepted separately.
    if (suffix == QLatin1String("jpeg")) return FileType::Jpeg;
    for (const FileTypeInfo& t : FILE_TYPES)
        if (QLatin1String(t.extension + 1) == suffix) return t.type;
    return std::nullopt;
}

QString with_extension(const QString& path, FileType type)
{
    const QLatin1String extension(file_type_info(type).extension);
    // "plan.PNG" stays as it is, and "plan" becomes "plan.png"; "plan.jpeg" asked as Jpeg becomes
    // "plan.jpeg.jpg", since only the table's extension is checked.
    return path.endsWith(extension, Qt::CaseInsensitive) ? path : path + extension;
}

TitleBlock default_title_block(const std::optional<QString>& drawing_path)
{
    TitleBlock t;
    // completeBaseName keeps every dot but the last: "site.v2.dxf" gives "site.v2".
    t.title = drawing_path ? QFileInfo(*drawing_path).completeBaseName() : QStringLiteral("Plan");
    // USERNAME first, else USER, else an empty name.
    t.author = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    t.index = QStringLiteral("A");
    t.date = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    return t;
}

std::array<std::pair<QString, QString>, 4> title_block_cells(const TitleBlock& fields, int scale)
{
    // Index and date share the last cell, joined by a middle dot padded by two spaces on each
    // side.
    return {{{QStringLiteral("Titre"), fields.title},
             {QStringLiteral("Auteur"), fields.author},
             {QString::fromUtf8("Échelle"), page::scale_text(scale)},
             {QStringLiteral("Indice / Date"), fields.index + QString::fromUtf8("  ·  ") + fields.date}}};
}

void paint_title_block(QPainter& painter, const QRectF& rect, double px_per_mm, const TitleBlock& fields, int scale)
{
    // The painter's state is saved and restored, so the caller's pen, brush and font are unchanged
    // afterwards.
    painter.save();
    // The border is 0.35 mm wide, never under 1 device pixel.
    painter.setPen(QPen(Qt::black, std::max(1.0, 0.35 * px_per_mm)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    // Cell edges at 45 %, 70 % and 85 % of the width, rounded to whole pixels: a block 1000 px
    // wide from x = 0 is cut at 450, 700 and 850.
    const std::array<double, 5> edges{rect.left(), std::round(rect.left() + 0.45 * rect.width()),
                                      std::round(rect.left() + 0.70 * rect.width()),
                                      std::round(rect.left() + 0.85 * rect.width()), rect.right()};
    // Only the three inner edges are drawn; the outer ones belong to the border rectangle.
    for (std::size_t i = 1; i + 1 < edges.size(); ++i)
        painter.drawLine(QPointF(edges[i], rect.top()), QPointF(edges[i], rect.bottom()));
    // Captions are 2.4 mm and values 3.6 mm, with floors of 6 and 8 px; at 11.81 px/mm that gives
    // 28 px and 43 px.
    const QFont caption = title_font(std::max(6.0, std::round(2.4 * px_per_mm)), false);
    const QFont value = title_font(std::max(8.0, std::round(3.6 * px_per_mm)), true);
    const double inset = 2 * px_per_mm;
    const auto cells = title_block_cells(fields, scale);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const QRectF cell = QRectF(QPointF(edges[i], rect.top()), QPointF(edges[i + 1], rect.bottom()))
                                .adjusted(inset, inset, -inset, -inset);
        // A cell narrower or lower than twice the 2 mm inset is left empty instead of being drawn
        // inside out.
        if (cell.width() <= 0 || cell.height() <= 0) continue;
        painter.setFont(caption);
        painter.setPen(QColor(90, 90, 90));
        // The grey caption sits at the top of the cell, and the bold value is centred vertically
        // below it.
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, cells[i].first);
        painter.setFont(value);
        painter.setPen(Qt::black);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, cells[i].second);
    }
    painter.restore();
}

void paint_page(QPainter& painter, QGraphicsScene& scene, const QRectF& sheet, double px_per_mm,
                const PageSetup& setup, double unit_metres, const QRectF& source)
{
    // The layout yields the drawing's area on the sheet, the scene rectangle shown there, and the
    // title block's rectangle when there is one.
    const page::Layout layout =
        page::lay_out(sheet, px_per_mm, setup.title_block.has_value(), setup.scale, unit_metres, source);
    painter.save();
    // The scene renders its source's top (the smallest y) at the target's top: turned over about
    // the area's middle, the drawing's y points up the sheet.
    painter.translate(0, layout.area.top() + layout.area.bottom());
    // With the area from y = 100 to 500, the translation of 600 and the flip send 100 to 500 and
    // 500 to 100, turning the area over within its own bounds.
    painter.scale(1, -1);
    // The source is mapped onto the area exactly as the layout sized them, without the scene
    // keeping an aspect ratio of its own.
    scene.render(&painter, layout.area, layout.source, Qt::IgnoreAspectRatio);
    // Restored before the title block, so that its text is drawn upright.
    painter.restore();
    if (setup.title_block) paint_title_block(painter, *layout.title_block, px_per_mm, *setup.title_block, setup.scale);
}

QRectF plot_source(const Canvas& canvas)
{
    // Normalised, so a print area drawn from any corner has a positive width and height.
    return canvas.print_area_rect ? canvas.print_area_rect->normalized() : canvas.drawing_bounds();
}

std::optional<QString> export_page(Canvas& canvas, const QString& path, FileType type, const PageSetup& setup)
{
    // Every writer dereferences the page format.
    Q_ASSERT(setup.format);
    QSaveFile file(path);
    // QSaveFile writes into a temporary file; the target is replaced only by the commit below.
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    std::optional<QString> failed;
    switch (type) {
    case FileType::Pdf: failed = write_pdf(file, canvas, setup); break;
    case FileType::Svg: failed = write_svg(file, canvas, setup); break;
    case FileType::Png:
    case FileType::Jpeg: failed = write_image(file, canvas, setup, type); break;
    }
    // Failures of the writes themselves show only in the file's error state: a writer can report
    // success while the file has failed.
    if (!failed && file.error() != QFileDevice::NoError) failed = file.errorString();
    if (failed) {
        // Discards the temporary file and leaves any existing target untouched.
        file.cancelWriting();
        return failed;
    }
    // The commit can still fail when the temporary file cannot replace the target.
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

bool print_page(Canvas& canvas, QPrinter& printer, const PageSetup& setup)
{
    const double p = printer.resolution() / 25.4;
    // The paintable rectangle in printer pixels; painting starts at the painter's origin, so only
    // its size is used.
    const QRectF sheet = printer.pageLayout().paintRectPixels(printer.resolution());
    // False on either of paint_on's failures, starting or ending the page.
    return !paint_on(printer, canvas, QRectF(QPointF(0, 0), sheet.size()), p, auto_width(p), setup, true);
}

}  // namespace korvel
