// korvel-render FILE OUT.png [--size LxH] [--view X0,Y0,X1,Y1]: paints a drawing's model space with
// the program's own view code into an image, without a window, in the light palette. The whole
// drawing is fitted unless a view (drawing coordinates) is given; the drawing rectangle actually
// shown is printed, so that another renderer can be placed over exactly the same extent.
#include "view/offscreen.h"

#include <QApplication>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

constexpr const char* usage = "Utilisation : korvel-render FICHIER SORTIE.png [--size LxH] [--view X0,Y0,X1,Y1]\n";

int refuse(const QString& message)
{
    std::fprintf(stderr, "korvel-render : %s\n%s", message.toUtf8().constData(), usage);
    return 2;
}

// The pattern allows at most five digits per side, and the range check then allows 1 to 16384.
// "1920X1080" passes, while "0x10" and "20000x10" match the pattern but fail the range.
std::optional<QSize> parse_size(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return std::nullopt;
    return QSize(w, h);
}

// Corners may come in either order, as the rectangle is normalized: "10,20,0,0" gives the
// rectangle from (0,0) to (10,20). A zero width or height, as in "0,0,0,5", is refused.
std::optional<QRectF> parse_view(const QString& text)
{
    const QStringList parts = text.split(',');
    if (parts.size() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok) return std::nullopt;
    }
    const QRectF r = QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])).normalized();
    if (r.width() <= 0 || r.height() <= 0) return std::nullopt;
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set only when unset, and before QApplication exists, so the program runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList files;
    QSize size(1024, 768);
    std::optional<QRectF> view;
    const QStringList args = QApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--size" || a == "--view") {
            if (i + 1 >= args.size()) return refuse(QString::fromUtf8("valeur attendue après %1").arg(a));
            // The value is the following argument, consumed by ++i so the loop does not read it
            // again as a file.
            const QString value = args[++i];
            if (a == "--size") {
                const auto s = parse_size(value);
                if (!s) return refuse(QString::fromUtf8("taille « %1 » invalide (LxH, 1 à 16384)").arg(value));
                size = *s;
            } else {
                view = parse_view(value);
                if (!view) return refuse(QString::fromUtf8("vue « %1 » invalide (X0,Y0,X1,Y1)").arg(value));
            }
        } else if (a.startsWith("--")) {
            return refuse(QString::fromUtf8("option inconnue « %1 »").arg(a));
        } else {
            // Every other word, a single dash included, is a file, in order: the first is the
            // drawing, the second the image.
            files << a;
        }
    }
    if (files.size() != 2) return refuse(QString::fromUtf8("un fichier DXF et une image de sortie sont attendus"));

    korvel::OffscreenPicture picture;
    try {
        // Failures of reading or painting arrive as exceptions and end with 1, as does a failed
        // save below.
        picture = korvel::paint_offscreen(files[0], size, view);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvel-render : %s\n", e.what());
        return 1;
    }
    const QImage& image = picture.image;
    if (!image.save(files[1])) {
        std::fprintf(stderr, "korvel-render : impossible d'écrire « %s »\n", files[1].toUtf8().constData());
        return 1;
    }
    const QRectF& shown = picture.shown;
    // %.17g prints enough digits for each double to be read back exactly, so another renderer can
    // use the very same extent.
    std::printf("vue %.17g %.17g %.17g %.17g\n", shown.left(), shown.top(), shown.right(), shown.bottom());
    return 0;
}
