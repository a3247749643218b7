#pragma once

#include "core/document.h"
#include "dxf/entities.h"
#include "dxf/structure.h"
#include "view/canvas.h"

#include <utility>
#include <vector>

namespace korvel {

// A canvas over its own document; entities are announced as the commands would.
struct CanvasScene {
    Document doc;
    Canvas canvas{&doc};
    dxf::Layout& msp() { return doc.modelspace(); }
    dxf::Entity* add(dxf::Entity* e)
    {
        emit doc.entity_added(e);
        return e;
    }
    QGraphicsItem* item(dxf::Entity* e) const
    {
        const auto it = canvas.items_map.find(e);
        return it == canvas.items_map.end() ? nullptr : it->second;
    }
    template <class T>
    T* item_as(dxf::Entity* e) const
    {
        return dynamic_cast<T*>(item(e));
    }
    dxf::Entity* layer(const char* name, int color, int lineweight = -3)
    {
        dxf::Entity* l = doc.dxf_doc().layers()->add(name);
        l->set_int(62, color, "AcDbLayerTableRecord");
        l->set_int(370, lineweight, "AcDbLayerTableRecord");
        return l;
    }
    // An entity of any type made of the given tags, in the model space but not announced.
    dxf::Entity* raw(const char* type, std::vector<dxf::Tag> tags)
    {
        dxf::Entity* e = doc.dxf_doc().new_entity(type);
        e->tags() = std::move(tags);
        msp().attach(e);
        return e;
    }
};

}  // namespace korvel
