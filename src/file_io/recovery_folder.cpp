/*
 * Keeps recovery copies in a folder only their user can enter, and tells apart the copies of live
 * instances from those of gone ones. check_folder opens the folder without following a link and
 * judges it through that descriptor. make_private_folder creates the folder and closes it to
 * others, while claiming only checks it. Each instance names its copy with instance_copy_name and
 * holds a QLockFile beside it. claim_orphans locks every copy whose lock is free, sorts them
 * newest first and removes lock files left with no copy.
 */
#include "recovery_folder.h"

#include "logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel {

namespace {

// strerror's text is in the locale's encoding, hence fromLocal8Bit.
QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A copy's lock is its path plus this suffix, for example "recovery-4242-0000001f.dxf.lock".
const QString kLockSuffix = QStringLiteral(".lock");

// The folder opened without following a link in its place, then checked through its descriptor,
// so that what is checked is what is used. With `close_it`, a folder of the owner's that others
// can enter is closed first.
std::optional<QString> check_folder(const QString& dir, uid_t owner, bool close_it)
{
    const QByteArray path = QFile::encodeName(dir);
    // O_NOFOLLOW makes the open fail on a link, and O_DIRECTORY makes it fail on anything that is
    // not a folder.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved because lstat may overwrite it.
        const int err = errno;
        struct stat st {};
        // The error from open alone does not show that a link was there, so lstat looks at the
        // name itself.
        if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return QString::fromUtf8("%1 est un lien symbolique, pas un dossier").arg(dir);
        if (err == ENOTDIR) return QString::fromUtf8("%1 n'est pas un dossier").arg(dir);
        return QString::fromUtf8("dossier %1 inaccessible : %2").arg(dir, reason(err));
    }
    struct stat st {};
    std::optional<QString> problem;
    if (::fstat(fd, &st) != 0)
        problem = QString::fromUtf8("dossier %1 inaccessible : %2").arg(dir, reason(errno));
    else if (st.st_uid != owner)
        problem = QString::fromUtf8("le dossier %1 appartient à un autre utilisateur").arg(dir);
    else if ((st.st_mode & 077) != 0 && !(close_it && ::fchmod(fd, 0700) == 0))
        problem = QString::fromUtf8("le dossier %1 est ouvert aux autres utilisateurs").arg(dir);
    ::close(fd);
    return problem;
}

}  // namespace

QString default_recovery_dir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath("recovery");
}

std::optional<QString> private_folder_problem(const QString& dir, uid_t owner)
{
    return check_folder(dir, owner, false);
}

std::optional<QString> make_private_folder(const QString& dir, uid_t owner)
{
    const QString parent = QFileInfo(dir).path();
    // Parents are made with default permissions; only the last folder is made 0700.
    if (!QDir().mkpath(parent)) return QString::fromUtf8("impossible de créer le dossier %1").arg(parent);
    // EEXIST is accepted: whatever is already there goes to check_folder, which refuses a link or
    // a non-folder.
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        return QString::fromUtf8("impossible de créer le dossier %1 : %2").arg(dir, reason(errno));
    return check_folder(dir, owner, true);
}

std::optional<QString> private_file_problem(const QString& path, uid_t owner)
{
    struct stat st {};
    // lstat sees a link as a link; an absent file is fine, since the first write creates it.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? std::nullopt
                               : std::optional(QString::fromUtf8("%1 inaccessible : %2").arg(path, reason(errno)));
    if (S_ISLNK(st.st_mode)) return QString::fromUtf8("%1 est un lien symbolique").arg(path);
    if (!S_ISREG(st.st_mode)) return QString::fromUtf8("%1 n'est pas un fichier").arg(path);
    if (st.st_uid != owner) return QString::fromUtf8("%1 appartient à un autre utilisateur").arg(path);
    return std::nullopt;
}

QString instance_copy_name()
{
    // The pid is joined by a random 32-bit value as 8 hex digits, so pid 4242 with 0x1f gives
    // "recovery-4242-0000001f.dxf". The random part keeps names apart when a pid is reused.
    return QStringLiteral("recovery-%1-%2.dxf")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

std::unique_ptr<QLockFile> lock_copy(const QString& copy_path)
{
    auto lock = std::make_unique<QLockFile>(copy_path + kLockSuffix);
    // Only a process that is gone frees a lock: an instance may run for days.
    lock->setStaleLockTime(0);
    // tryLock(0) tries once and never waits.
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

Orphans claim_orphans(const QString& dir, uid_t owner)
{
    Orphans found;
    // No folder yet: no instance ever wrote a copy.
    struct stat st {};
    // Only a missing folder returns quietly; any other lstat failure is reported by
    // private_folder_problem.
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0 && errno == ENOENT) return found;
    // Claiming only checks: a folder open to others is refused here, not closed.
    if ((found.problem = private_folder_problem(dir, owner))) return found;
    const QDir folder(dir);
    // System makes special files and broken links appear, so they are refused with a warning
    // instead of being skipped silently.
    const auto filters = QDir::Files | QDir::System | QDir::Hidden;
    for (const QFileInfo& info : folder.entryInfoList({"recovery-*.dxf"}, filters)) {
        if (const auto problem = private_file_problem(info.filePath(), owner)) {
            qCWarning(file_io_log).noquote() << QString::fromUtf8("Copie de récupération ignorée : ") + *problem;
            continue;
        }
        // A copy whose lock is held belongs to a running instance and is skipped. The lock moved
        // into OrphanCopy keeps other instances from claiming the same copy.
        if (auto lock = lock_copy(info.filePath()))
            found.copies.push_back({info.filePath(), info.lastModified(), std::move(lock)});
    }
    // Descending modification time puts the newest copy first.
    std::sort(found.copies.begin(), found.copies.end(),
              [](const OrphanCopy& a, const OrphanCopy& b) { return a.written > b.written; });
    // Locks of instances that ended, abnormally, before writing anything.
    for (const QFileInfo& info : folder.entryInfoList({"recovery-*.dxf" + kLockSuffix}, filters)) {
        // Strips ".lock" to get the copy's path.
        const QString copy = info.filePath().chopped(kLockSuffix.size());
        // The returned lock is a temporary destroyed at once, which unlocks and removes the stale
        // lock file. A live instance's lock is not taken and stays.
        if (!QFileInfo::exists(copy) && !private_file_problem(info.filePath(), owner)) lock_copy(copy);
    }
    return found;
}

}  // namespace korvel
