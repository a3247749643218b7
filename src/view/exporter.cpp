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
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

// Pixels per millimetre of the SVG's 96 dots per inch.
constexpr double SVG_PX_PER_MM = 96.0 / 25.4;

// Lines without a lineweight of their own: 0.2 mm, at least one device pixel.
double auto_width(double px_per_mm) { return std::max(1.0, 0.2 * px_per_mm); }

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
    if (!painter.begin(&device)) return QString::fromUtf8("le dessin de la page n'a pas pu commencer");
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.setRenderHint(QPainter::TextAntialiasing, smooth);
    const PlotCondition plot(canvas, line_px, px_per_mm);
    paint_page(painter, *canvas.scene, sheet, px_per_mm, setup, canvas.document->unit_factor(), plot_source(canvas));
    if (!painter.end()) return QString::fromUtf8("la page n'a pas pu être terminée");
    return std::nullopt;
}

std::optional<QString> write_pdf(QSaveFile& file, Canvas& canvas, const PageSetup& setup)
{
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("Korvel"));
    if (setup.title_block) writer.setTitle(setup.title_block->title);
    const auto orientation =
        setup.orientation == page::Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    writer.setPageLayout(QPageLayout(QPageSize(setup.format->id), orientation, QMarginsF(), QPageLayout::Millimeter));
    // The writer's true resolution, not the page's rounded pixel width: the scale stays exact.
    const double p = writer.resolution() / 25.4;
    return paint_on(writer, canvas, QRectF(0, 0, writer.width(), writer.height()), p, auto_width(p), setup, true);
}

// The strokes of the view's pens keep their width whatever the zoom: Qt writes them under the
// scaled group of their item with `vector-effect="non-scaling-stroke"`, which several SVG readers
// ignore, drawing them as many times wider as the drawing is scaled. Each such stroke is given
// instead its width and dashes in its own group's units, which every reader draws alike.
QByteArray with_portable_strokes(const QByteArray& svg)
{
    struct Inherited {
        double scale = 1;
        double width = 1;
        QList<double> dashes;
    };
    auto numbers = [](QStringView text) {
        QList<double> out;
        for (const QStringView n : text.split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts))
            out << n.toDouble();
        return out;
    };
    auto joined = [](const QList<double>& values, double k) {
        QStringList parts;
        for (double v : values) parts << QString::number(v * k, 'g', 6);
        return parts.join(',');
    };
    static const QRegularExpression matrix(QStringLiteral("matrix\\(([^)]*)\\)"));
    QXmlStreamReader in(svg);
    in.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    std::vector<Inherited> stack{Inherited{}};
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::StartDocument: writer.writeStartDocument(in.documentVersion().toString(), in.isStandaloneDocument()); break;
        case QXmlStreamReader::EndDocument: writer.writeEndDocument(); break;
        case QXmlStreamReader::Characters: writer.writeCharacters(in.text().toString()); break;
        case QXmlStreamReader::Comment: writer.writeComment(in.text().toString()); break;
        case QXmlStreamReader::EndElement:
            stack.pop_back();
            writer.writeEndElement();
            break;
        case QXmlStreamReader::StartElement: {
            Inherited here = stack.back();
            const QXmlStreamAttributes attributes = in.attributes();
            if (const auto m = matrix.match(attributes.value(QStringLiteral("transform"))); m.hasMatch()) {
                const QList<double> v = numbers(m.capturedView(1));
                if (v.size() == 6) here.scale *= std::sqrt(std::abs(v[0] * v[3] - v[1] * v[2]));
            }
            if (attributes.hasAttribute(QStringLiteral("stroke-width")))
                here.width = attributes.value(QStringLiteral("stroke-width")).toDouble();
            if (attributes.hasAttribute(QStringLiteral("stroke-dasharray")))
                here.dashes = numbers(attributes.value(QStringLiteral("stroke-dasharray")));
            const bool fixed = attributes.value(QStringLiteral("vector-effect")) == QLatin1String("non-scaling-stroke") &&
                               here.scale > 0;
            writer.writeStartElement(in.qualifiedName().toString());
            for (const QXmlStreamAttribute& a : attributes) {
                const QStringView name = a.qualifiedName();
                if (fixed && (name == u"vector-effect" || name == u"stroke-width" || name == u"stroke-dasharray"))
                    continue;
                writer.writeAttribute(name.toString(), a.value().toString());
            }
            if (fixed) {
                writer.writeAttribute(QStringLiteral("stroke-width"), QString::number(here.width / here.scale, 'g', 6));
                if (!here.dashes.isEmpty())
                    writer.writeAttribute(QStringLiteral("stroke-dasharray"), joined(here.dashes, 1 / here.scale));
            }
            stack.push_back(here);
            break;
        }
        default: break;
        }
    }
    return in.hasError() ? svg : out;
}

std::optional<QString> write_svg(QSaveFile& file, Canvas& canvas, const PageSetup& setup)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setResolution(96);
    const QSizeF mm = page::size_mm(*setup.format, setup.orientation);
    const QSize size(int(mm.width() * SVG_PX_PER_MM), int(mm.height() * SVG_PX_PER_MM));
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    if (setup.title_block) svg.setTitle(setup.title_block->title);
    svg.setDescription(QStringLiteral("Korvel"));
    if (auto failed = paint_on(svg, canvas, QRectF(QPointF(0, 0), size), SVG_PX_PER_MM, 1.0, setup, true))
        return failed;
    file.write(with_portable_strokes(buffer.data()));
    return std::nullopt;
}

std::optional<QString> write_image(QSaveFile& file, Canvas& canvas, const PageSetup& setup, FileType type)
{
    const QSize size = page::size_px(*setup.format, setup.orientation);
    // The paper is white and opaque: without an alpha channel the file is written faster and smaller.
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return QString::fromUtf8("mémoire insuffisante pour une image de %1 × %2 pixels")
        .arg(size.width()).arg(size.height());
    image.fill(Qt::white);
    const double p = size.width() / page::size_mm(*setup.format, setup.orientation).width();
    if (auto failed = paint_on(image, canvas, QRectF(QPointF(0, 0), size), p, auto_width(p), setup, true))
        return failed;
    QImageWriter writer(&file, type == FileType::Png ? "png" : "jpeg");
    if (type == FileType::Jpeg) writer.setQuality(92);
    // A plan is mostly white paper: zlib's fastest level packs it nearly as well, several times sooner.
    else writer.setCompression(1);
    if (!writer.write(image)) return writer.errorString();
    return std::nullopt;
}

}  // namespace

const FileTypeInfo& file_type_info(FileType type)
{
    const auto it = std::find_if(FILE_TYPES.begin(), FILE_TYPES.end(), [type](const FileTypeInfo& t) { return t.type == type; });
    Q_ASSERT(it != FILE_TYPES.end());
    return *it;
}

std::optional<FileType> file_type_of(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpeg")) return FileType::Jpeg;
    for (const FileTypeInfo& t : FILE_TYPES)
        if (QLatin1String(t.extension + 1) == suffix) return t.type;
    return std::nullopt;
}

QString with_extension(const QString& path, FileType type)
{
    const QLatin1String extension(file_type_info(type).extension);
    return path.endsWith(extension, Qt::CaseInsensitive) ? path : path + extension;
}

TitleBlock default_title_block(const std::optional<QString>& drawing_path)
{
    TitleBlock t;
    t.title = drawing_path ? QFileInfo(*drawing_path).completeBaseName() : QStringLiteral("Plan");
    t.author = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    t.index = QStringLiteral("A");
    t.date = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    return t;
}

std::array<std::pair<QString, QString>, 4> title_block_cells(const TitleBlock& fields, int scale)
{
    return {{{QStringLiteral("Titre"), fields.title},
             {QStringLiteral("Auteur"), fields.author},
             {QString::fromUtf8("Échelle"), page::scale_text(scale)},
             {QStringLiteral("Indice / Date"), fields.index + QString::fromUtf8("  ·  ") + fields.date}}};
}

void paint_title_block(QPainter& painter, const QRectF& rect, double px_per_mm, const TitleBlock& fields, int scale)
{
    painter.save();
    painter.setPen(QPen(Qt::black, std::max(1.0, 0.35 * px_per_mm)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    const std::array<double, 5> edges{rect.left(), std::round(rect.left() + 0.45 * rect.width()),
                                      std::round(rect.left() + 0.70 * rect.width()),
                                      std::round(rect.left() + 0.85 * rect.width()), rect.right()};
    for (std::size_t i = 1; i + 1 < edges.size(); ++i)
        painter.drawLine(QPointF(edges[i], rect.top()), QPointF(edges[i], rect.bottom()));
    const QFont caption = title_font(std::max(6.0, std::round(2.4 * px_per_mm)), false);
    const QFont value = title_font(std::max(8.0, std::round(3.6 * px_per_mm)), true);
    const double inset = 2 * px_per_mm;
    const auto cells = title_block_cells(fields, scale);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const QRectF cell = QRectF(QPointF(edges[i], rect.top()), QPointF(edges[i + 1], rect.bottom()))
                                .adjusted(inset, inset, -inset, -inset);
        if (cell.width() <= 0 || cell.height() <= 0) continue;
        painter.setFont(caption);
        painter.setPen(QColor(90, 90, 90));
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
    const page::Layout layout =
        page::lay_out(sheet, px_per_mm, setup.title_block.has_value(), setup.scale, unit_metres, source);
    painter.save();
    // The scene renders its source's top (the smallest y) at the target's top: turned over about
    // the area's middle, the drawing's y points up the sheet.
    painter.translate(0, layout.area.top() + layout.area.bottom());
    painter.scale(1, -1);
    scene.render(&painter, layout.area, layout.source, Qt::IgnoreAspectRatio);
    painter.restore();
    if (setup.title_block) paint_title_block(painter, *layout.title_block, px_per_mm, *setup.title_block, setup.scale);
}

QRectF plot_source(const Canvas& canvas)
{
    return canvas.print_area_rect ? canvas.print_area_rect->normalized() : canvas.drawing_bounds();
}

std::optional<QString> export_page(Canvas& canvas, const QString& path, FileType type, const PageSetup& setup)
{
    Q_ASSERT(setup.format);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    std::optional<QString> failed;
    switch (type) {
    case FileType::Pdf: failed = write_pdf(file, canvas, setup); break;
    case FileType::Svg: failed = write_svg(file, canvas, setup); break;
    case FileType::Png:
    case FileType::Jpeg: failed = write_image(file, canvas, setup, type); break;
    }
    if (!failed && file.error() != QFileDevice::NoError) failed = file.errorString();
    if (failed) {
        file.cancelWriting();
        return failed;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

bool print_page(Canvas& canvas, QPrinter& printer, const PageSetup& setup)
{
    const double p = printer.resolution() / 25.4;
    const QRectF sheet = printer.pageLayout().paintRectPixels(printer.resolution());
    return !paint_on(printer, canvas, QRectF(QPointF(0, 0), sheet.size()), p, auto_width(p), setup, true);
}

}  // namespace korvel
