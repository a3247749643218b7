// The drawing on a sheet of paper, written as PDF, PNG, JPEG or SVG, or printed: the canvas's
// scene in plot condition, laid out by page_layout, with the title block along the bottom. Lines,
// arcs, hatches and texts stay vectors in PDF and SVG (texts as text), and an imposed scale is
// exact on the written page.
#pragma once

#include "page_layout.h"

#include <QRectF>
#include <QString>

#include <array>
#include <optional>

class QGraphicsScene;
class QPainter;
class QPrinter;

namespace korvel {

class Canvas;

struct TitleBlock {
    QString title, author, index, date;
};
// The fields a new page starts with: the drawing file's base name ("Plan" without a file), the
// user's name, index "A" and today's date (05/03/2025).
TitleBlock default_title_block(const std::optional<QString>& drawing_path);

struct PageSetup {
    const page::PageFormat* format = &page::PAGE_FORMATS[0];
    page::Orientation orientation = page::Orientation::Landscape;
    // N of 1:N; 0 fits the drawing to the page.
    int scale = 0;
    std::optional<TitleBlock> title_block;
};

enum class FileType { Pdf, Png, Jpeg, Svg };

struct FileTypeInfo {
    FileType type;
    const char* filter;     // for a file dialog
    const char* extension;  // with its dot
};

inline constexpr std::array<FileTypeInfo, 4> FILE_TYPES = {{
    {FileType::Pdf, "PDF (*.pdf)", ".pdf"},
    {FileType::Png, "Image PNG (*.png)", ".png"},
    {FileType::Jpeg, "Image JPEG (*.jpg)", ".jpg"},
    {FileType::Svg, "Dessin SVG (*.svg)", ".svg"},
}};

const FileTypeInfo& file_type_info(FileType type);
// The type a file name's extension names (".jpeg" too, any case); none for another.
std::optional<FileType> file_type_of(const QString& path);
// `path`, with the type's extension appended unless it ends with it already (any case).
QString with_extension(const QString& path, FileType type);

// The caption and value of each cell of the title block, left to right.
std::array<std::pair<QString, QString>, 4> title_block_cells(const TitleBlock& fields, int scale);
// The title block in `rect` (device pixels), for `px_per_mm` device pixels per millimetre.
void paint_title_block(QPainter& painter, const QRectF& rect, double px_per_mm, const TitleBlock& fields, int scale);

// Paints the sheet `sheet` (device pixels of the painter, `px_per_mm` of them per millimetre):
// `source` of the scene (drawing coordinates) laid out as `setup` says, and its title block.
void paint_page(QPainter& painter, QGraphicsScene& scene, const QRectF& sheet, double px_per_mm,
                const PageSetup& setup, double unit_metres, const QRectF& source);

// The drawing rectangle a page of the canvas starts from: its print area, else the extent of
// its visible entities; empty when there is neither.
QRectF plot_source(const Canvas& canvas);

// Writes the page to `path` in plot condition, through a temporary file beside it that replaces
// the target only once complete. The reason of a failure, none on success.
std::optional<QString> export_page(Canvas& canvas, const QString& path, FileType type, const PageSetup& setup);

// Paints the page on a printer already set up (paper, orientation, destination), in plot
// condition, at the printer's own resolution: an imposed scale stays exact on paper. False when
// the printer could not be started.
bool print_page(Canvas& canvas, QPrinter& printer, const PageSetup& setup);

}  // namespace korvel
