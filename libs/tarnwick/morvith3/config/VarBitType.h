#pragma once
// Variable bits (config group 14, one file per id): a range of bits of one
// player variable, so that many small values share one varp.
//
// Record opcodes:
//   1: baseVar (2), lowBit (1), highBit (1)
//
// A definition outside 0 <= highBit - lowBit <= 31, highBit <= 31,
// baseVar < 4000 is invalid: getVarbit answers 0 and setVarbit writes
// nothing for it (the first one met is logged).

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/config/DefinitionStore.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct VarBitType {
    static constexpr const char* TypeName = "variable bit";

    std::int32_t m_baseVar = 0;
    std::int32_t m_lowBit = 0;
    std::int32_t m_highBit = 0;
    bool m_valid = true;  // within the varps and the mask table

    bool decodeOpcode(int opcode, Buffer& buffer);

    friend bool operator==(const VarBitType&, const VarBitType&) = default;
    void postProcess();
    // bitMasks[highBit - lowBit]; only for a valid definition.
    std::uint32_t mask() const;
};

// Never empty: an id without a file (or whose group is still pending) reads
// as bit 0 of varp 0 until its cached defaults are evicted.
std::shared_ptr<const VarBitType> getVarBitType(std::int32_t id);
void setVarBitTypeArchive(Archive* config);
DefinitionStore<VarBitType>& varBitTypeStore();

// The bits of the definition in varps; 0 for an invalid definition.
std::int32_t readVarbit(const VarBitType& bits);
// Stores value into the bits; a value below 0 or above the mask stores 0.
// An invalid definition writes nothing. Changes varps only.
void writeVarbit(const VarBitType& bits, std::int32_t value);

std::int32_t getVarbit(std::int32_t id);
void setVarbit(std::int32_t id, std::int32_t value);

}  // namespace mrth::tarnwick
