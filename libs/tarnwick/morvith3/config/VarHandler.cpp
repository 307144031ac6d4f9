/*
 * Derives a variable's value range from its definition and records stored values. RangeOf runs
 * once, in the base constructor, so a handler keeps that range for life.
 */
#include "tarnwick/morvith3/config/VarHandler.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "tarnwick/morvith3/config/TypedValue.h"
#include "tarnwick/morvith3/config/TypedVarDefinitions.h"
#include "tarnwick/morvith3/config/TypedVarStore.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"

namespace mrth::tarnwick {
namespace {

std::optional<VarValueRange> RangeOf(const TypedVarDefinition& base) {
    const ValueType* const type = base.type;
    if (type == nullptr || type->m_codec == nullptr) return std::nullopt;
    // Tested before the base type: the registry gives 27 and 28 the int codec, so the switch would
    // otherwise assign them the int range.
    if (std::find(std::begin(VarHandler::UnrangedKinds), std::end(VarHandler::UnrangedKinds),
                  type->m_id) != std::end(VarHandler::UnrangedKinds)) {
        return std::nullopt;
    }
    switch (type->m_codec->baseType()) {
        case ValueBaseType::Int:
            return VarValueRange{std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()};
        case ValueBaseType::Long:
            return VarValueRange{std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max()};
        default:
            return std::nullopt;
    }
}

}  // namespace

VarHandler::VarHandler(const TypedVarDefinition& base) : m_range(RangeOf(base)) {}

// The id is copied, so base is not needed after construction, while the store is held by
// reference.
RecordingVarHandler::RecordingVarHandler(const TypedVarDefinition& base, TypedVarStore& owner)
    : VarHandler(base), m_owner(owner), m_id(base.id) {}

void RecordingVarHandler::store(std::int32_t value) {
    // The payload is an int even when the variable's type is long.
    m_owner.set(m_id, TypedValue(value));
}

}  // namespace mrth::tarnwick
