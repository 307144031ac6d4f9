/*
 * Splits a value into an index and a field for the inner store, or stores it whole under the fixed
 * id.
 */
#include "tarnwick/morvith3/config/BitFieldVarHandler.h"

#include <cassert>

#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/config/TypedVarStore.h"

namespace mrth::tarnwick {

BitFieldVarHandler::BitFieldVarHandler(const TypedVarDefinition& base, TypedVarStore& inner,
                                       std::int32_t shift, std::int32_t fixedId)
    : VarHandler(base), m_inner(inner), m_shift(shift), m_fixedId(fixedId) {
    assert(shift >= 0 && shift <= MaxShift);
}

void BitFieldVarHandler::store(std::int32_t value) {
    if (m_shift == 0) {
        m_inner.set(m_fixedId, TypedValue(value));
        return;
    }
    const auto fieldMask = static_cast<std::int32_t>((std::uint32_t{1} << m_shift) - 1);
    // With shift 4, value 37 goes to id 2 as 5, and -1 goes to id -1 as 15.
    m_inner.set(value >> m_shift, TypedValue(value & fieldMask));
}

}  // namespace mrth::tarnwick
