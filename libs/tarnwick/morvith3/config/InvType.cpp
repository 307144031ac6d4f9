/*
 * Reads the slot count of an inventory from its record and serves the definitions from one store,
 * which setInvTypeArchive points at the config archive.
 */
#include "tarnwick/morvith3/config/InvType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t InvCapacity = 64;
constexpr std::uint32_t InvBuckets = 61;

}  // namespace

bool InvType::decodeOpcode(int opcode, Buffer& buffer) {
    // Other opcodes read nothing; the unsigned short keeps the size within 0 to 65535.
    if (opcode == 2) m_size = static_cast<std::uint32_t>(buffer.readUnsignedShort());
    return true;
}

DefinitionStore<InvType>& invTypeStore() {
    static DefinitionStore<InvType> store(ConfigGroups::Inv, InvCapacity, InvBuckets);
    return store;
}

std::shared_ptr<const InvType> getInvType(std::int32_t id) {
    return invTypeStore().get(id);
}

void setInvTypeArchive(Archive* config) {
    invTypeStore().setArchive(config);
}

}  // namespace mrth::tarnwick
