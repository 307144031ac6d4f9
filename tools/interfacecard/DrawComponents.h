#pragma once
// Hand-made components for drawing fixtures: a new-format component of a
// type and box, and a filled rectangle.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/interface/Component.h"

namespace mrth::test {

inline tarnwick::ComponentHandle DrawComponent(std::int32_t id, std::int32_t type, std::int32_t x,
                                               std::int32_t y, std::int32_t w, std::int32_t h,
                                               std::int32_t parent = -1) {
    auto c = std::make_shared<tarnwick::Component>(id);
    c->newFormat = true;
    c->type = type;
    c->x = x;
    c->y = y;
    c->width = w;
    c->height = h;
    c->parentId = parent;
    return c;
}

inline tarnwick::ComponentHandle FilledRect(std::int32_t id, std::int32_t x, std::int32_t y,
                                            std::int32_t w, std::int32_t h, std::int32_t colour,
                                            std::int32_t parent = -1) {
    tarnwick::ComponentHandle c =
        DrawComponent(id, tarnwick::Component::TypeRectangle, x, y, w, h, parent);
    c->filled = true;
    c->colour = colour;
    return c;
}

}  // namespace mrth::test
