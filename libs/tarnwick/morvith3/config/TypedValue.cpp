/*
 * Builds values by setting the payload together with the codec published for its base type, so the
 * two agree.
 */
#include "tarnwick/morvith3/config/TypedValue.h"

#include "tarnwick/morvith3/config/ValueCodec.h"

namespace mrth::tarnwick {

TypedValue::TypedValue(std::int64_t value) : m_codec(longCodec()) {
    m_value.assignLong(value);
}

TypedValue::TypedValue(std::string_view text) : m_codec(stringCodec()) {
    m_value.assignString(text);
}

TypedValue::TypedValue(const ValuePosition& position) : m_codec(positionCodec()) {
    m_value.assignPosition(position);
}

// The inline integer constructor comes through here too.
void TypedValue::setInt(std::int32_t value) {
    m_codec = intCodec();
    m_value.assignInt(value);
}

}  // namespace mrth::tarnwick
