/*
 * Pure helpers behind the property editor: the label of each field, the four-decimal text of a
 * number, the values a selection shares and the reading of a typed value. common_values compares
 * the library's raw values across the selection and builds QStrings only once, at the end.
 * read_typed_value runs its checks in a fixed order (text emptiness, number parsing, the drawing
 * limit, then positivity for radius and text height), so the first check that fails gives the
 * refusal.
 */
#include "property_fields.h"

#include "core/freehand.h"

#include "dxf/entity.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace korvel {

QString field_label(Field field)
{
    switch (field) {
    case Field::X1: return QStringLiteral("X1:");
    case Field::Y1: return QStringLiteral("Y1:");
    case Field::X2: return QStringLiteral("X2:");
    case Field::Y2: return QStringLiteral("Y2:");
    case Field::CenterX: return QStringLiteral("Centre X:");
    case Field::CenterY: return QStringLiteral("Centre Y:");
    case Field::Radius: return QStringLiteral("Rayon:");
    case Field::Length: return QStringLiteral("Longueur:");
    case Field::Area: return QStringLiteral("Surface:");
    case Field::Text: return QStringLiteral("Texte:");
    case Field::TextHeight: return QStringLiteral("Taille du texte:");
    }
    // Reached only for a value outside the listed cases, which gets an empty label.
    return {};
}

// Fixed notation, never an exponent: 2.5 gives "2.5000" and 1e6 gives "1000000.0000".
QString format_number(double value) { return QString::number(value, 'f', 4); }

CommonValues common_values(const std::vector<dxf::Entity*>& entities)
{
    CommonValues out;
    // An empty selection leaves every optional empty and the type as an empty string.
    if (entities.empty()) return out;
    // Compared as the library holds them; turned into texts once.
    const dxf::Entity& first = *entities.front();
    const std::string_view layer = first.layer();
    const std::int64_t color = first.color();
    const std::string_view first_linetype = first.linetype();
    // The first entity's own linetype is converted once; later entities are converted only when
    // their raw spelling differs from the first's.
    const std::optional<QString> linetype = own_linetype(first);
    bool same_layer = true, same_color = true, same_linetype = true;
    std::vector<std::string_view> types;
    // A hand-drawn LWPOLYLINE gets its own name, so a freehand trace and a plain polyline count as
    // two types.
    auto type_of = [](const dxf::Entity& e) {
        return e.type() == "LWPOLYLINE" && freehand::is_freehand(&e) ? std::string_view("Dessin libre") : e.type();
    };
    for (const dxf::Entity* e : entities) {
        same_layer = same_layer && e->layer() == layer;
        same_color = same_color && e->color() == color;
        // The same spelling needs no text made of it.
        if (same_linetype && e->linetype() != first_linetype) same_linetype = own_linetype(*e) == linetype;
        const std::string_view type = type_of(*e);
        // Linear search keeps the names distinct: three LINEs and one CIRCLE give the two entries
        // LINE and CIRCLE.
        if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
    if (same_layer) out.layer = layer_of(first);
    if (same_color) out.color = int(color);
    // An entity with no linetype of its own follows the layer, shown as BY_LAYER.
    if (same_linetype) out.linetype = linetype.value_or(QString::fromUtf8(BY_LAYER));
    // Sorting makes the text independent of selection order: the example above gives "CIRCLE,
    // LINE".
    std::sort(types.begin(), types.end());
    QStringList names;
    // A string_view need not end in a null character, so its length is passed explicitly.
    for (std::string_view t : types) names << QString::fromUtf8(t.data(), qsizetype(t.size()));
    out.type = names.join(QStringLiteral(", "));
    return out;
}

TypedValue read_typed_value(Field field, const QString& typed)
{
    TypedValue out;
    if (field == Field::Text) {
        // The text is kept as typed, spaces included; only a blank text is refused.
        out.text = typed;
        if (typed.trimmed().isEmpty()) out.refusal = QString::fromUtf8("Valeur refusée : le texte ne peut pas être vide.");
        return out;
    }
    const QString written = typed.trimmed();
    bool ok = false;
    // The C locale with the comma replaced accepts both "2,5" and "2.5" as 2.5, whatever the
    // system's locale.
    out.number = QLocale::c().toDouble(QString(written).replace(',', '.'), &ok);
    if (!ok) {
        out.refusal = QString::fromUtf8("Valeur refusée : « %1 » n'est pas un nombre.").arg(written);
    } else if (!std::isfinite(out.number) || std::fabs(out.number) > MAX_TYPED_VALUE) {
        out.refusal = QString::fromUtf8("Valeur refusée : %1 dépasse les limites du dessin (1e12 au plus).").arg(written);
    } else if (field == Field::Radius && out.number <= 0) {
        out.refusal = QString::fromUtf8("Valeur refusée : le rayon doit être supérieur à 0.");
    } else if (field == Field::TextHeight && out.number <= 0) {
        out.refusal = QString::fromUtf8("Valeur refusée : la taille du texte doit être supérieure à 0.");
    }
    return out;
}

}  // namespace korvel
