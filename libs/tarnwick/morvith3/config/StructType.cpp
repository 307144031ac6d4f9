/*
 * Decodes struct records, in which only the parameter block carries data, and serves them by id
 * from one store built on first use.
 */
#include "tarnwick/morvith3/config/StructType.h"

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t StructCapacity = 64;
constexpr std::uint32_t StructBuckets = 61;
constexpr int ParamsOpcode = 249;

}  // namespace

bool StructType::decodeOpcode(int opcode, Buffer& buffer) {
    if (opcode == ParamsOpcode) return m_params.decode(buffer);
    // Other opcodes read nothing and succeed, so only a parameter block can make this return
    // false.
    return true;
}

DefinitionStore<StructType>& structTypeStore() {
    static DefinitionStore<StructType> store(ConfigGroups::Struct, StructCapacity, StructBuckets);
    return store;
}

std::shared_ptr<const StructType> getStructType(std::int32_t id) {
    return structTypeStore().get(id);
}

void setStructTypeArchive(Archive* config) {
    structTypeStore().setArchive(config);
}

}  // namespace mrth::tarnwick
