#pragma once
// The tagged value that carries script arguments and settings: an integer,
// a text, or a composite whose 28 bytes belong to the script interpreter.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mrth {

class ScriptValue {
public:
    enum class Kind : std::int32_t { None = 0, Integer = 1, Text = 2, Composite = 3 };
    using CompositeBytes = std::array<std::uint8_t, 28>;

    ScriptValue() = default;
    explicit ScriptValue(std::int32_t integer) : m_kind(Kind::Integer), m_integer(integer) {}
    explicit ScriptValue(std::string_view text) : m_kind(Kind::Text), m_text(text) {}
    explicit ScriptValue(const char* text) : ScriptValue(std::string_view(text)) {}
    explicit ScriptValue(const CompositeBytes& composite)
        : m_kind(Kind::Composite), m_composite(composite) {}

    // Copies the kind, the text, and the payload part the kind uses.
    ScriptValue(const ScriptValue& other);
    // Copies the part the source's kind uses; an integer or composite source
    // empties the text.
    ScriptValue& operator=(const ScriptValue& other);

    Kind GetKind() const { return m_kind; }
    const std::string& Text() const { return m_text; }
    std::int32_t Integer() const { return m_kind == Kind::Integer ? m_integer : 0; }
    const CompositeBytes& Composite() const { return m_composite; }

private:
    Kind m_kind = Kind::None;
    std::string m_text;
    std::int32_t m_integer = 0;
    CompositeBytes m_composite{};
};

}  // namespace mrth
