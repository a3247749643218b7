/*
 * Keeps a most-recent-first list of file paths and the folder of the last one in QSettings. The
 * list edits are pure functions that compare entries by absolute path. remember and forget read
 * the stored list through load, change it and write it back, and remember also stores the file's
 * folder for last_folder.
 */
#include "recent_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace korvel {

namespace {

constexpr const char* LIST_KEY = "recent/files";
constexpr const char* FOLDER_KEY = "recent/folder";

// One file, however it was reached ("a/../b.dxf", a relative path).
QString same_file(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

QStringList with_recent(QStringList list, const QString& path, int limit)
{
    // Dropping the path and then prepending it keeps one entry per file: ["/d/a.dxf","/d/b.dxf"]
    // with "b.dxf" given from /d becomes ["/d/b.dxf","/d/a.dxf"]. A relative path resolves against
    // the current directory at the time of the call.
    list = without_recent(std::move(list), path);
    list.prepend(same_file(path));
    while (list.size() > limit) list.removeLast();
    return list;
}

QStringList without_recent(QStringList list, const QString& path)
{
    const QString key = same_file(path);
    list.removeIf([&key](const QString& entry) { return same_file(entry) == key; });
    return list;
}

namespace recent_files {

QStringList load()
{
    QStringList list = QSettings().value(LIST_KEY).toStringList();
    // Empty strings and a stored list that is too long are both cleaned here, so callers see at
    // most RECENT_FILES_LIMIT non-empty entries.
    list.removeAll(QString());
    while (list.size() > RECENT_FILES_LIMIT) list.removeLast();
    return list;
}

void remember(const QString& path)
{
    QSettings().setValue(LIST_KEY, with_recent(load(), path));
    remember_folder_of(path);
}

void forget(const QString& path) { QSettings().setValue(LIST_KEY, without_recent(load(), path)); }

void clear() { QSettings().remove(LIST_KEY); }

QString last_folder()
{
    const QString folder = QSettings().value(FOLDER_KEY).toString();
    // Falls back to the home folder when nothing was stored or the stored folder is no longer a
    // directory.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void remember_folder_of(const QString& path)
{
    QSettings().setValue(FOLDER_KEY, QFileInfo(path).absolutePath());
}

}  // namespace recent_files

}  // namespace korvel
