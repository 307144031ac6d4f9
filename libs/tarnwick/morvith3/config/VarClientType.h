#pragma once
// Client-variable definitions: whether a client variable (config group 19,
// VarClientType) or a client list of texts (config group 37,
// VarClientStringType) of that id is saved with the user's preferences.
// One file per id; both types share their layout and decoder.
//
// Record opcodes:
//   2: persistent = true

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/config/DefinitionStore.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct VarClientType {
    static constexpr const char* TypeName = "client variable";
    // A missing file is a variable that is not persistent; a pending group
    // gives no answer yet.
    static constexpr MissingAnswer OnNotFound = MissingAnswer::Defaults;
    static constexpr MissingAnswer OnPending = MissingAnswer::Empty;

    bool m_persistent = false;

    bool decodeOpcode(int opcode, Buffer& buffer);

    friend bool operator==(const VarClientType&, const VarClientType&) = default;
};

struct VarClientStringType : VarClientType {
    static constexpr const char* TypeName = "client string variable";
};

// Empty while the definition's group is pending.
std::shared_ptr<const VarClientType> getVarClientType(std::int32_t id);
void setVarClientTypeArchive(Archive* config);
DefinitionStore<VarClientType>& varClientTypeStore();

std::shared_ptr<const VarClientStringType> getVarClientStringType(std::int32_t id);
void setVarClientStringTypeArchive(Archive* config);
DefinitionStore<VarClientStringType>& varClientStringTypeStore();

}  // namespace mrth::tarnwick
