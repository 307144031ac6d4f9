/*
 * Decodes parameter definitions and serves them by id from one store. The store has to be given
 * its config archive through setParamTypeArchive before getParamType can read records from it.
 */
#include "tarnwick/morvith3/config/ParamType.h"

#include "core/Cp1252.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/net/Buffer.h"

namespace mrth::tarnwick {
namespace {

constexpr std::uint32_t ParamTypeCapacity = 64;
constexpr std::uint32_t ParamTypeBuckets = 61;

}  // namespace

bool ParamType::decodeOpcode(int opcode, Buffer& buffer) {
    switch (opcode) {
        case 1:
            m_type = Cp1252ToCodePoint(static_cast<std::uint8_t>(buffer.readUnsignedByte()));
            break;
        case 2:
            m_defaultInt = buffer.readInt();
            break;
        case 4:
            m_autoDisable = false;
            break;
        case 5:
            m_defaultString = buffer.readString();
            break;
        // An unknown opcode consumes no bytes and still reports success, so decoding goes on with
        // the next byte as if the opcode had no payload.
        default:
            break;
    }
    return true;
}

// The function-local static is built on the first call, which keeps it independent of
// initialisation order across source files.
DefinitionStore<ParamType>& paramTypeStore() {
    static DefinitionStore<ParamType> store(ConfigGroups::Param, ParamTypeCapacity,
                                            ParamTypeBuckets);
    return store;
}

std::shared_ptr<const ParamType> getParamType(std::int32_t id) {
    return paramTypeStore().get(id);
}

void setParamTypeArchive(Archive* config) {
    paramTypeStore().setArchive(config);
}

}  // namespace mrth::tarnwick
