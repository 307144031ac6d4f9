#pragma once
// Inventory definitions (config group 5, one file per inventory id): the
// number of slots of an inventory.
//
// Record opcodes:
//   2: size (2)

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/config/DefinitionStore.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct InvType {
    static constexpr const char* TypeName = "inventory";

    std::uint32_t m_size = 0;

    bool decodeOpcode(int opcode, Buffer& buffer);
};

// Never empty: an inventory without a file has size 0.
std::shared_ptr<const InvType> getInvType(std::int32_t id);
void setInvTypeArchive(Archive* config);
DefinitionStore<InvType>& invTypeStore();

}  // namespace mrth::tarnwick
