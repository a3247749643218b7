#include "dxf_handler.h"

#include "logging.h"

#include "core/document.h"
#include "dxf/writer.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace korvel {

DXFHandler::DXFHandler(Document* doc, QObject* parent)
    : QObject(parent), document(doc), autosave_dir_(default_autosave_dir())
{
}

DXFHandler::~DXFHandler() = default;

QString DXFHandler::default_autosave_dir()
{
    return QDir(QDir::tempPath()).filePath("Korvel");
}

QString DXFHandler::autosave_path() const
{
    return QDir(autosave_dir_).filePath("autosave.dxf");
}

void DXFHandler::start_autosave(double interval_seconds, const std::optional<QString>& temp_dir)
{
    autosave_dir_ = temp_dir.value_or(default_autosave_dir());
    if (!QDir().mkpath(autosave_dir_)) {
        qCWarning(file_io_log).noquote()
            << QString::fromUtf8("Sauvegarde automatique desactivee (impossible de créer le dossier %1).")
                   .arg(autosave_dir_);
        return;
    }
    stop_autosave();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &DXFHandler::autosave_step);
    // Whole milliseconds, kept within what a timer takes.
    timer_->start(static_cast<int>(std::clamp(interval_seconds * 1000.0, 1.0, 2147483647.0)));
}

void DXFHandler::stop_autosave(bool discard)
{
    delete timer_;
    timer_ = nullptr;
    if (discard) discard_autosave();
}

void DXFHandler::discard_autosave()
{
    QFile::remove(autosave_path());
}

void DXFHandler::autosave_step()
{
    if (holds_ > 0 || !document->modified()) return;
    const QString path = autosave_path();
    try {
        // The library's plain write, which leaves the drawing as it is: its version, path and
        // modified flag stay.
        dxf::save(document->dxf_doc(), path.toStdString());
        qCInfo(file_io_log).noquote() << "Sauvegarde automatique reussie : " + path;
        failing_ = false;
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        qCWarning(file_io_log).noquote() << "Erreur d'auto-save : " + error;
        if (!std::exchange(failing_, true))
            emit autosave_failed(QString::fromUtf8("Échec de la sauvegarde automatique : ") + error);
    }
}

}  // namespace korvel
