/*
 * Decodes player-variable definitions and serves them from one store. setVarPlayerTypeArchive
 * hands the archive to that store and refreshes the count that varpCount returns.
 */
#include "tarnwick/morvith3/config/VarPlayerType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t VarPlayerCapacity = 64;
constexpr std::uint32_t VarPlayerBuckets = 61;

// Stays -1 until an archive is set.
std::int32_t s_varpCount = -1;

}  // namespace

bool VarPlayerType::decodeOpcode(int opcode, Buffer& buffer) {
    // Any other opcode consumes nothing and still returns true.
    if (opcode == 5) m_clientCode = buffer.readUnsignedShort();
    return true;
}

DefinitionStore<VarPlayerType>& varPlayerTypeStore() {
    static DefinitionStore<VarPlayerType> store(ConfigGroups::VarPlayer, VarPlayerCapacity,
                                                VarPlayerBuckets);
    return store;
}

std::shared_ptr<const VarPlayerType> getVarPlayerType(std::int32_t id) {
    return varPlayerTypeStore().get(id);
}

void setVarPlayerTypeArchive(Archive* config) {
    varPlayerTypeStore().setArchive(config);
    // A null archive resets the count, so no number from an earlier archive lingers.
    s_varpCount = config != nullptr ? fileSlotCount(*config, ConfigGroups::VarPlayer) : -1;
}

std::int32_t varpCount() {
    return s_varpCount;
}

}  // namespace mrth::tarnwick
