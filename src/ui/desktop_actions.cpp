// What a desktop user expects of the window besides drawing: the recent files, files dropped on
// the window, the window's layout kept from one session to the next, the underlay image and the
// preferences.
#include "main_window.h"

#include "preferences_dialog.h"
#include "recent_files.h"
#include "view/canvas.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QUrl>

namespace korvel {

namespace {

// QSettings keys for the saveGeometry and saveState blobs.
constexpr const char* GEOMETRY_KEY = "window/geometry";
constexpr const char* STATE_KEY = "window/state";

// Only the last suffix counts, compared without case, so "plan.DXF" is accepted.
bool is_dxf(const QString& path) { return QFileInfo(path).suffix().compare("dxf", Qt::CaseInsensitive) == 0; }

bool is_image(const QString& path)
{
    // The suffix is lowercased and matched against the formats Qt's image readers report at run
    // time, so "photo.JPG" is tested as "jpg".
    return QImageReader::supportedImageFormats().contains(QFileInfo(path).suffix().toLower().toLatin1());
}

// The first local file of the list for which `wanted` holds.
QString first_local(const QList<QUrl>& urls, bool (*wanted)(const QString&))
{
    // Non-local URLs are skipped; an empty string means no match.
    for (const QUrl& url : urls)
        if (url.isLocalFile() && wanted(url.toLocalFile())) return url.toLocalFile();
    return {};
}

}  // namespace

void MainWindow::fill_recent_menu()
{
    recent_menu->clear();
    const QStringList files = recent_files::load();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        // The accelerator digit is (i + 1) % 10: entries one to nine get 1–9, the tenth gets 0,
        // and an eleventh would get 1 again. Only the file name is shown; the full path is in the
        // tooltip and the data.
        QAction* a = recent_menu->addAction(QString("&%1  %2").arg((i + 1) % 10).arg(QFileInfo(path).fileName()));
        a->setToolTip(path);
        a->setData(path);
        // The path is captured by value, so each action opens its own entry.
        connect(a, &QAction::triggered, this, [this, path] { open_recent(path); });
    }
    // An empty list shows a disabled placeholder, and the clear entry is disabled too.
    if (files.isEmpty()) recent_menu->addAction(QString::fromUtf8("(aucun fichier récent)"))->setEnabled(false);
    recent_menu->addSeparator();
    QAction* clear = recent_menu->addAction("Vider la liste", this, [] { recent_files::clear(); });
    clear->setEnabled(!files.isEmpty());
}

void MainWindow::open_recent(const QString& path)
{
    // The file is checked before asking to discard changes, so a vanished file never puts the
    // current drawing at risk; it is dropped from the list.
    if (!QFileInfo(path).isFile()) {
        recent_files::forget(path);
        QMessageBox::warning(this, "Fichier introuvable",
                             QString::fromUtf8("Le fichier n'existe plus :\n%1\nIl est retiré des fichiers récents.")
                                 .arg(path));
        return;
    }
    if (!confirm_discard_changes()) return;
    open_path(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drag is accepted if any local file is a DXF or an image; the drop then applies the same
    // tests.
    if (!first_local(urls, is_dxf).isEmpty() || !first_local(urls, is_image).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (open_dropped(event->mimeData()->urls())) event->acceptProposedAction();
}

bool MainWindow::open_dropped(const QList<QUrl>& urls)
{
    // A DXF wins over an image, and only the first file of each kind is used. Refusing to discard
    // changes returns false, so the drop is not accepted.
    if (const QString dxf = first_local(urls, is_dxf); !dxf.isEmpty()) {
        if (!confirm_discard_changes()) return false;
        return open_path(dxf);
    }
    if (const QString image = first_local(urls, is_image); !image.isEmpty()) return load_underlay(image);
    return false;
}

void MainWindow::restore_window_state()
{
    const QSettings store;
    // Empty values, as on a first run, keep the default layout.
    if (const QByteArray geometry = store.value(GEOMETRY_KEY).toByteArray(); !geometry.isEmpty())
        restoreGeometry(geometry);
    if (const QByteArray state = store.value(STATE_KEY).toByteArray(); !state.isEmpty()) restoreState(state);
}

void MainWindow::save_window_state()
{
    QSettings store;
    store.setValue(GEOMETRY_KEY, saveGeometry());
    store.setValue(STATE_KEY, saveState());
}

void MainWindow::action_load_underlay()
{
    const QString path = QFileDialog::getOpenFileName(this, "Image de fond", recent_files::last_folder(),
                                                      "Images (*.png *.jpg *.jpeg *.bmp *.gif *.tif *.tiff)");
    if (!path.isEmpty()) load_underlay(path);
}

bool MainWindow::load_underlay(const QString& path)
{
    // load returns problem text on failure. The folder is remembered and the view fitted only on
    // success, and the bool result tells open_dropped whether to accept the drop.
    if (const std::optional<QString> problem = canvas->background->load(path)) {
        QMessageBox::warning(this, "Image de fond", *problem);
        return false;
    }
    recent_files::remember_folder_of(path);
    canvas->zoom_extents();
    print_msg(QString::fromUtf8("Image chargée. Insertion ▸ Caler l'image pour la mettre à l'échelle."));
    return true;
}

void MainWindow::action_clear_underlay()
{
    canvas->background->clear();
    print_msg(QString::fromUtf8("Image de fond retirée."));
}

void MainWindow::action_preferences()
{
    // Run modally; the dialog lives on the stack and is destroyed when exec returns.
    PreferencesDialog dialog(this);
    dialog.exec();
}

}  // namespace korvel
