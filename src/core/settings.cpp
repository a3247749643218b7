/*
 * Persistent preferences read through a fixed table of keys, types and defaults. get() looks a key
 * up with find(), reads QSettings with the table's default as fallback and converts the stored
 * value to the key's type. The typed readers build on get(), and reset() clears only the table's
 * keys. A key outside the table makes get() and every reader throw.
 */
#include "settings.h"

#include <QSettings>

#include <stdexcept>
#include <vector>

namespace korvel::settings {

namespace {

const std::vector<SettingDef>& table()
{
    // A function-local static, built on first use; defaults() returns these entries in this order.
    static const std::vector<SettingDef> t = {
        {"snap/tolerance_px", QMetaType::Double, 10.0},
        {"snap/modes", QMetaType::QString,
         QString("endpoint,midpoint,center,intersection,quadrant,perpendicular,tangent,nearest")},
        {"snap/to_grid", QMetaType::Bool, true},
        {"snap/enabled", QMetaType::Bool, true},
        {"snap/ortho", QMetaType::Bool, false},
        {"snap/polar_step", QMetaType::Double, 45.0},
        {"snap/tracking", QMetaType::Bool, true},
        {"view/theme", QMetaType::QString, QString("light")},
        {"view/grid", QMetaType::Bool, true},
        {"view/axes", QMetaType::Bool, true},
        {"view/hover_highlight", QMetaType::Bool, true},
        {"view/pick_tolerance_px", QMetaType::Double, 6.0},
        {"draw/text_height", QMetaType::Double, 0.0},
        {"draw/dim_text_height", QMetaType::Double, 0.0},
        {"draw/hatch_pattern", QMetaType::QString, QString("ANSI31")},
        {"draw/hatch_scale", QMetaType::Double, 0.0},
        {"draw/freehand_smoothing", QMetaType::Int, 1},
        {"file/autosave_minutes", QMetaType::Int, 5},
        {"file/dxf_version", QMetaType::QString, QString("R2018")},
        {"file/units", QMetaType::Int, 6},
        {"plot/scale", QMetaType::Double, 0.0},
        {"plot/title_block", QMetaType::Bool, true},
    };
    return t;
}

}  // namespace

std::span<const SettingDef> defaults() { return table(); }

const SettingDef* find(QStringView key)
{
    // Linear search over the table; a key outside it gives nullptr.
    for (const auto& d : table())
        if (key == QLatin1String(d.key)) return &d;
    return nullptr;
}

bool to_bool(const QVariant& stored)
{
    // Text is compared after lower-casing, so "Yes" is true while "2" or "enabled" are false.
    // Other types use QVariant's own boolean reading.
    if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray) {
        const QString s = stored.toString().toLower();
        return s == "1" || s == "true" || s == "yes" || s == "on";
    }
    return stored.toBool();
}

QVariant get(const QString& key)
{
    const SettingDef* def = find(key);
    if (!def) throw std::invalid_argument("unknown settings key: " + key.toStdString());
    const QVariant stored = QSettings().value(key, def->default_value);
    // Bool keys always come back as bool, whatever is stored.
    if (def->type == QMetaType::Bool) return to_bool(stored);
    // A value already of the key's type is returned as it is.
    if (stored.typeId() == def->type) return stored;
    bool ok = false;
    switch (def->type) {
    case QMetaType::Double: {
        const double v = stored.toDouble(&ok);
        // A failed conversion returns the stored value unchanged. For example, "abc" under
        // snap/tolerance_px comes back as text, and get_real then falls back to 10.0.
        return ok ? QVariant(v) : stored;
    }
    case QMetaType::Int: {
        const int v = stored.toInt(&ok);
        return ok ? QVariant(v) : stored;
    }
    case QMetaType::QString:
        // A hand-written "a,b" in the store reads back as a list.
        if (stored.typeId() == QMetaType::QStringList) return stored.toStringList().join(',');
        // Values that cannot become text are returned unconverted.
        return stored.canConvert<QString>() ? QVariant(stored.toString()) : stored;
    default:
        return stored;
    }
}

// The typed readers fall back to the default when a hand-edited value cannot be converted.
bool get_bool(const QString& key) { return get(key).toBool(); }

double get_real(const QString& key)
{
    const QVariant v = get(key);
    // find() cannot return null here, because get() has already thrown for an unknown key.
    return v.typeId() == QMetaType::Double ? v.toDouble() : find(key)->default_value.toDouble();
}

int get_int(const QString& key)
{
    const QVariant v = get(key);
    return v.typeId() == QMetaType::Int ? v.toInt() : find(key)->default_value.toInt();
}

QString get_text(const QString& key) { return get(key).toString(); }

// The key is not checked against the table, so any key can be written.
void set_value(const QString& key, const QVariant& value) { QSettings().setValue(key, value); }

void reset()
{
    QSettings s;
    // Only the table's keys are removed; the rest of the store stays.
    for (const auto& d : table()) s.remove(QLatin1String(d.key));
}

QStringList snap_modes()
{
    // SkipEmptyParts drops empty items: "endpoint,,midpoint" gives two modes, and an empty text
    // gives an empty list.
    return get_text("snap/modes").split(',', Qt::SkipEmptyParts);
}

void set_snap_modes(const QStringList& modes) { set_value("snap/modes", modes.join(',')); }

}  // namespace korvel::settings
