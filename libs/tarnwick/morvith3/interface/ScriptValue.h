#pragma once
// One argument of a client-script call held in a listener list: an int or a
// string. The first argument of a list names the script.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

struct ScriptValue {
    enum Kind : std::int32_t { Int = 1, String = 2 };

    ScriptValue() = default;
    explicit ScriptValue(std::int32_t value) : kind(Int), intValue(value) {}
    explicit ScriptValue(std::string value) : kind(String), text(std::move(value)) {}

    friend bool operator==(const ScriptValue&, const ScriptValue&) = default;

    Kind kind = Int;
    std::int32_t intValue = 0;  // kind Int
    std::string text;           // kind String
};

}  // namespace mrth::tarnwick
