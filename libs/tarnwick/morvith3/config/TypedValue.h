#pragma once
// One value of the four base types (32-bit integer, 64-bit integer, text,
// position) with the published codec of its base type (ValueCodec.h):
// database cells and index keys, typed server variables and script values.
// A value owns its payload and never its codec. A default-built value is
// empty: no codec and no payload.
//
// Arrays of values are std::vector<TypedValue>: resizing keeps the first
// min(old, new) values and leaves the rest empty.

#include <cstdint>
#include <string_view>
#include <utility>

#include "tarnwick/morvith3/config/AnyValue.h"

namespace mrth::tarnwick {

class ValueCodec;

class TypedValue {
public:
    TypedValue() = default;
    // Each takes the codec published for its base type at that moment
    // (none before initVarTypeCodecs).
    explicit TypedValue(std::int32_t value) { setInt(value); }
    explicit TypedValue(std::int64_t value);
    explicit TypedValue(std::string_view text);
    explicit TypedValue(const ValuePosition& position);

    TypedValue(const TypedValue&) = default;
    TypedValue& operator=(const TypedValue&) = default;
    // Moving leaves the source empty.
    TypedValue(TypedValue&& other) noexcept { swap(other); }
    TypedValue& operator=(TypedValue&& other) noexcept {
        if (this != &other) {
            reset();
            swap(other);
        }
        return *this;
    }

    void swap(TypedValue& other) noexcept {
        std::swap(m_codec, other.m_codec);
        m_value.swap(other.m_value);
    }
    // Frees the payload and forgets the codec.
    void reset() {
        m_value.reset();
        m_codec = nullptr;
    }
    void setInt(std::int32_t value);

    const ValueCodec* codec() const { return m_codec; }
    const AnyValue& value() const { return m_value; }
    bool empty() const { return m_codec == nullptr && m_value.empty(); }
    std::int64_t hash() const { return m_value.hash(); }

    const std::int32_t* intValue() const { return m_value.intValue(); }
    const std::int64_t* longValue() const { return m_value.longValue(); }
    const ValueText* textValue() const { return m_value.textValue(); }
    const ValuePosition* positionValue() const { return m_value.positionValue(); }

private:
    const ValueCodec* m_codec = nullptr;
    AnyValue m_value;
};

}  // namespace mrth::tarnwick
