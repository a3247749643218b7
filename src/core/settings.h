// The persistent per-user preferences: a thin layer over QSettings with a table of every key,
// its default and its type. QSettings is built with no arguments, so the location follows the
// application and organisation names set by main.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <span>

namespace korvel::settings {

struct SettingDef {
    const char* key;
    QMetaType::Type type;
    QVariant default_value;
};

// Every key that get() may read, with its default and type.
std::span<const SettingDef> defaults();
const SettingDef* find(QStringView key);

// The stored value converted to the key's type, or the default when the key is not stored.
// A stored value that cannot be converted comes back unconverted. Throws
// std::invalid_argument for a key outside the table.
QVariant get(const QString& key);
bool get_bool(const QString& key);
double get_real(const QString& key);
int get_int(const QString& key);
QString get_text(const QString& key);

void set_value(const QString& key, const QVariant& value);
// Removes every key of the table; other keys (such as canvas/theme) stay.
void reset();

QStringList snap_modes();
void set_snap_modes(const QStringList& modes);

// The boolean reading of a stored value: texts "1", "true", "yes", "on" (any case) are true.
bool to_bool(const QVariant& stored);

}  // namespace korvel::settings
