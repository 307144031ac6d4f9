/*
 * Decodes the persistence flag of client variables and serves the definitions from two stores, one
 * per config group. VarClientStringType inherits decodeOpcode, so both kinds decode alike. Each
 * store needs its own archive set.
 */
#include "tarnwick/morvith3/config/VarClientType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t VarClientCapacity = 64;
constexpr std::uint32_t VarClientBuckets = 61;

}  // namespace

bool VarClientType::decodeOpcode(int opcode, Buffer&) {
    // The opcode is the whole message: it carries no payload, so the buffer is not touched.
    if (opcode == 2) m_persistent = true;
    return true;
}

DefinitionStore<VarClientType>& varClientTypeStore() {
    static DefinitionStore<VarClientType> store(ConfigGroups::VarClient, VarClientCapacity,
                                                VarClientBuckets);
    return store;
}

std::shared_ptr<const VarClientType> getVarClientType(std::int32_t id) {
    return varClientTypeStore().get(id);
}

void setVarClientTypeArchive(Archive* config) {
    varClientTypeStore().setArchive(config);
}

// Kept apart from varClientTypeStore because the same id can name a different record in each
// group.
DefinitionStore<VarClientStringType>& varClientStringTypeStore() {
    static DefinitionStore<VarClientStringType> store(ConfigGroups::VarClientString,
                                                      VarClientCapacity, VarClientBuckets);
    return store;
}

std::shared_ptr<const VarClientStringType> getVarClientStringType(std::int32_t id) {
    return varClientStringTypeStore().get(id);
}

void setVarClientStringTypeArchive(Archive* config) {
    varClientStringTypeStore().setArchive(config);
}

}  // namespace mrth::tarnwick
