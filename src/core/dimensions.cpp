#include "dimensions.h"

#include "dxf/drawing.h"

namespace korvel {

namespace {

constexpr std::string_view SUBCLASS = "AcDbDimStyleTableRecord";

void set_var(dxf::Entity& rec, std::string_view sc, int code, double value, bool integer)
{
    if (integer)
        rec.set_int(code, static_cast<std::int64_t>(value), sc);
    else
        rec.set_real(code, value, sc);
}

}  // namespace

void ensure_dimension_styles(dxf::Drawing& drawing)
{
    dxf::Table* table = drawing.table("DIMSTYLE");
    if (!table) return;
    for (std::string_view name : {DIMSTYLE_LINEAR, DIMSTYLE_RADIUS, DIMSTYLE_CURVED}) {
        dxf::Entity* rec = table->get(name);
        if (!rec) rec = table->add(name);
        if (!rec) continue;
        const std::string_view sc = rec->subclass_range(SUBCLASS) ? SUBCLASS : std::string_view{};
        for (const auto& a : DIMSTYLE_ATTRIBS) set_var(*rec, sc, a.code, a.value, a.integer);
        if (name == DIMSTYLE_RADIUS) set_var(*rec, sc, 172, 0, true);   // DIMTOFL
    }
}

}  // namespace korvel
