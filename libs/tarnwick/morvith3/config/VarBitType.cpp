/*
 * Reads and writes small values packed into bit ranges of the varps. decodeOpcode fills a
 * definition and postProcess then works out m_valid, which readVarbit and writeVarbit test before
 * they index varps or bitMasks. getVarbit and setVarbit fetch the definition from the store by id
 * and pass it through checked on the way to those two.
 */
#include "tarnwick/morvith3/config/VarBitType.h"

#include "core/LogManager.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/Varps.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t VarBitCapacity = 64;
constexpr std::uint32_t VarBitBuckets = 61;
constexpr std::int32_t HighestBit = 31;

// Invalid definitions come from the cache, so they are logged once, not
// on every read.
const VarBitType& checked(std::int32_t id, const VarBitType& bits) {
    // One flag serves all ids, so after the first invalid definition the others are ignored
    // silently.
    static bool logged = false;
    if (!bits.m_valid && !logged) {
        logged = true;
        LogManager::Instance().Log(0, 3, __FILE__, __LINE__,
                                   "variable bit %d: bits %d..%d of varp %d do not fit; ignored",
                                   id, bits.m_lowBit, bits.m_highBit, bits.m_baseVar);
    }
    return bits;
}

}  // namespace

bool VarBitType::decodeOpcode(int opcode, Buffer& buffer) {
    if (opcode == 1) {
        m_baseVar = buffer.readUnsignedShort();
        m_lowBit = buffer.readUnsignedByte();
        m_highBit = buffer.readUnsignedByte();
    }
    return true;
}

void VarBitType::postProcess() {
    // This is the number of bits minus one: bits 4..6 give 2. lowBit needs no test of its own, as
    // it is read as an unsigned byte.
    const std::int32_t width = m_highBit - m_lowBit;
    m_valid = width >= 0 && width <= HighestBit && m_highBit <= HighestBit && m_baseVar >= 0 &&
              m_baseVar < VarpSlots;
}

std::uint32_t VarBitType::mask() const {
    return bitMasks[static_cast<std::size_t>(m_highBit - m_lowBit)];
}

DefinitionStore<VarBitType>& varBitTypeStore() {
    static DefinitionStore<VarBitType> store(ConfigGroups::VarBit, VarBitCapacity, VarBitBuckets);
    return store;
}

std::shared_ptr<const VarBitType> getVarBitType(std::int32_t id) {
    return varBitTypeStore().get(id);
}

void setVarBitTypeArchive(Archive* config) {
    varBitTypeStore().setArchive(config);
}

std::int32_t readVarbit(const VarBitType& bits) {
    if (!bits.m_valid) return 0;
    // Unsigned, so the shift brings in zeros instead of copies of the sign bit. With lowBit 4 and
    // a mask of 7, a varp of 0x53 gives 5.
    const auto value =
        static_cast<std::uint32_t>(varps()[static_cast<std::size_t>(bits.m_baseVar)]);
    return static_cast<std::int32_t>((value >> bits.m_lowBit) & bits.mask());
}

void writeVarbit(const VarBitType& bits, std::int32_t value) {
    if (!bits.m_valid) return;
    // A value that does not fit is not clamped: with a mask of 7, both 8 and -1 store 0.
    const std::uint32_t mask = bits.mask();
    // Compared unsigned, so a 32-bit range takes every value but the negative ones.
    const std::uint32_t stored = value < 0 || static_cast<std::uint32_t>(value) > mask
                                     ? 0
                                     : static_cast<std::uint32_t>(value);
    // With lowBit 4 and a mask of 7 the field is 0x70; writing 2 into a varp of 0x53 clears it to
    // 0x03 and gives 0x23, leaving the neighbouring bits alone.
    const std::uint32_t field = mask << bits.m_lowBit;
    std::int32_t& target = varps()[static_cast<std::size_t>(bits.m_baseVar)];
    target = static_cast<std::int32_t>((static_cast<std::uint32_t>(target) & ~field) |
                                       ((stored << bits.m_lowBit) & field));
}

std::int32_t getVarbit(std::int32_t id) {
    // The temporary shared_ptr lives until the end of the full expression, so the reference that
    // checked returns stays valid throughout readVarbit.
    return readVarbit(checked(id, *getVarBitType(id)));
}

void setVarbit(std::int32_t id, std::int32_t value) {
    writeVarbit(checked(id, *getVarBitType(id)), value);
}

}  // namespace mrth::tarnwick
