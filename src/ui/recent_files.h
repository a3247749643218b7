// The files opened or saved lately (the File menu's "Fichiers récents") and the folder the file
// dialogs start in. The list rules are pure functions; the store is the user's settings, outside
// the preferences that "Restaurer les valeurs par défaut" resets.
#pragma once

#include <QString>
#include <QStringList>

namespace korvel {

inline constexpr int RECENT_FILES_LIMIT = 10;

// `path` first, an earlier entry for the same file dropped, at most `limit` entries.
QStringList with_recent(QStringList list, const QString& path, int limit = RECENT_FILES_LIMIT);
QStringList without_recent(QStringList list, const QString& path);

namespace recent_files {

QStringList load();
void remember(const QString& path);
void forget(const QString& path);
void clear();

// The folder of the last file opened or saved (the user's home before any), and remembering one.
QString last_folder();
void remember_folder_of(const QString& path);

}  // namespace recent_files

}  // namespace korvel
