/*
 * Keeps this instance's recovery copy of the drawing in a private folder shared by all running
 * instances. start_autosave makes the folder private and takes this instance's lock through
 * hold_copy, then starts a GUI-thread timer whose timeouts call autosave_step. Each step checks
 * the folder and lock again before writing, so a folder removed or opened to others in the
 * meantime is remade or closed. failing_ ensures that a run of failed writes signals the user only
 * once. claim_orphans and adopt let a starting instance take over copies left by instances that
 * are gone.
 */
#include "dxf_handler.h"

#include "logging.h"

#include "core/document.h"
#include "dxf/writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

#include <unistd.h>

namespace korvel {

// copy_name_ is fixed for the handler's life, so moving the folder keeps the same file name.
DXFHandler::DXFHandler(Document* doc, QObject* parent)
    : QObject(parent), document(doc), autosave_dir_(default_autosave_dir()), copy_name_(instance_copy_name())
{
}

DXFHandler::~DXFHandler() = default;

QString DXFHandler::default_autosave_dir()
{
    return default_recovery_dir();
}

QString DXFHandler::autosave_path() const
{
    return QDir(autosave_dir_).filePath(copy_name_);
}

void DXFHandler::start_autosave(double interval_seconds, const std::optional<QString>& temp_dir)
{
    const QString dir = temp_dir.value_or(default_autosave_dir());
    if (dir != autosave_dir_) {
        // The copy follows the folder: the former one would be offered as a gone instance's.
        release_copy();
        autosave_dir_ = dir;
    }
    // failing_ is set here so that the next failed step does not emit the signal a second time.
    if (const auto problem = hold_copy()) {
        qCWarning(file_io_log).noquote() << "Sauvegarde automatique désactivée (" + *problem + ").";
        failing_ = true;
        emit autosave_failed(QString::fromUtf8("Sauvegarde automatique désactivée : ") + *problem + ".");
        return;
    }
    // Drops any previous timer so only one runs; the copy itself is kept.
    stop_autosave();
    // The timer is a child of the handler. For the interval, 300 s gives 300000 ms, anything under
    // 1 ms becomes 1, and anything above 2147483647 ms is capped there.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &DXFHandler::autosave_step);
    // Whole milliseconds, kept within what a timer takes.
    timer_->start(static_cast<int>(std::clamp(interval_seconds * 1000.0, 1.0, 2147483647.0)));
}

void DXFHandler::stop_autosave(bool discard)
{
    // Deleting a null timer_ does nothing, so stopping when not running is harmless.
    delete timer_;
    timer_ = nullptr;
    if (discard) discard_autosave();
}

void DXFHandler::discard_autosave()
{
    // Only the copy goes; the lock beside it stays while lock_ holds it.
    QFile::remove(autosave_path());
}

std::optional<QString> DXFHandler::hold_copy()
{
    // The effective user must own both the folder and the copy.
    const uid_t me = ::geteuid();
    // The folder must exist before the lock file can be created inside it.
    if (auto problem = make_private_folder(autosave_dir_, me)) return problem;
    const QString path = autosave_path();
    // A lock removed with its folder no longer marks this instance as alive.
    if (lock_ && !QFileInfo::exists(lock_->fileName())) lock_.reset();
    // The lock is taken once and then kept; lock_copy returns null while another live process
    // holds it.
    if (!lock_ && !(lock_ = lock_copy(path)))
        return QString::fromUtf8("impossible de verrouiller %1").arg(path);
    // Even with the lock held, the copy's path is checked on every call, so a link or another
    // user's file there stops the write.
    return private_file_problem(path, me);
}

void DXFHandler::release_copy()
{
    // Without a lock no write could have happened here. The copy is removed before the lock is
    // released, so no other instance finds a free lock with a copy beside it.
    if (!lock_) return;
    discard_autosave();
    lock_.reset();
}

void DXFHandler::autosave_step()
{
    // While a Hold lives, or when nothing changed, the step returns at once and leaves failing_ as
    // it is.
    if (holds_ > 0 || !document->modified()) return;
    const QString path = autosave_path();
    std::optional<QString> error = hold_copy();
    if (!error) try {
            // The library's plain write, which leaves the drawing as it is: its version, path and
            // modified flag stay.
            dxf::WriteOptions options;
            options.private_file = true;
            // dxf::save writes beside the path and renames, so a failed write leaves the previous
            // copy in place.
            dxf::save(document->dxf_doc(), path.toStdString(), options);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    if (!error) {
        qCInfo(file_io_log).noquote() << "Sauvegarde automatique réussie : " + path;
        // Cleared so that the next failure is reported to the user again.
        failing_ = false;
        return;
    }
    qCWarning(file_io_log).noquote() << "Erreur d'auto-save : " + *error;
    // std::exchange returns the former value, so the signal is emitted only on the change to
    // failing. For example, success, fail (emitted), fail (silent), success, fail (emitted).
    if (!std::exchange(failing_, true))
        emit autosave_failed(QString::fromUtf8("Échec de la sauvegarde automatique : ") + *error);
}

Orphans DXFHandler::claim_orphans() const
{
    return korvel::claim_orphans(autosave_dir_, ::geteuid());
}

bool DXFHandler::adopt(OrphanCopy orphan)
{
    std::optional<QString> problem = hold_copy();
    // The rename happens only once the folder and lock are held, and it replaces any copy of this
    // instance's own. When `orphan` is destroyed on return, its lock is released.
    if (!problem && std::rename(QFile::encodeName(orphan.path).constData(), QFile::encodeName(autosave_path()).constData()) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    if (problem)
        qCWarning(file_io_log).noquote() << QString::fromUtf8("Copie récupérée laissée en place (%1) : %2").arg(orphan.path, *problem);
    // True only when the file now sits at this instance's path.
    return !problem;
}

}  // namespace korvel
