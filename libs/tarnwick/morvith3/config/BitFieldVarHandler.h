#pragma once
// A variable handler whose values carry an index and a field: with a shift
// s above 0, a value v is stored in the inner store as field v & (2^s - 1)
// under index v >> s (arithmetic shift); with s = 0 the whole value is
// stored under the handler's fixed id. Logic thread only.

#include <cstdint>

#include "tarnwick/morvith3/config/VarHandler.h"

namespace mrth::tarnwick {

class BitFieldVarHandler final : public VarHandler {
public:
    static constexpr std::int32_t MaxShift = 31;

    // shift is 0 to MaxShift; inner outlives the handler.
    BitFieldVarHandler(const TypedVarDefinition& base, TypedVarStore& inner, std::int32_t shift,
                       std::int32_t fixedId);
    void store(std::int32_t value) override;

private:
    TypedVarStore& m_inner;
    const std::int32_t m_shift;
    const std::int32_t m_fixedId;
};

}  // namespace mrth::tarnwick
