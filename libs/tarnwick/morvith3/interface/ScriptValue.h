#pragma once
// One argument of a client-script call held in a listener list: an int or a
// string; world-map element events also pass an element reference (the
// element id and two packed coordinates). The first argument of a list
// names the script.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

struct ScriptValue {
    enum Kind : std::int32_t { Int = 1, String = 2, Element = 3 };

    ScriptValue() = default;
    explicit ScriptValue(std::int32_t value) : kind(Int), intValue(value) {}
    explicit ScriptValue(std::string value) : kind(String), text(std::move(value)) {}
    static ScriptValue element(std::int32_t id, std::int32_t coordA, std::int32_t coordB) {
        ScriptValue value(id);
        value.kind = Element;
        value.elementCoords[0] = coordA;
        value.elementCoords[1] = coordB;
        return value;
    }

    friend bool operator==(const ScriptValue&, const ScriptValue&) = default;

    Kind kind = Int;
    std::int32_t intValue = 0;                 // kind Int
    std::string text;                          // kind String
    std::int32_t elementCoords[2] = {-1, -1};  // kind Element (id in intValue)
};

}  // namespace mrth::tarnwick
