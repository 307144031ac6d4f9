#pragma once
// Player-variable definitions (config group 16, one file per varp id): the
// client code, a side effect the client applies when the varp changes.
//
// Record opcodes:
//   5: clientCode (2)
//
// Setting the archive also takes varpCount from its index: the file-slot
// count of group 16, or -1 when the index lists no group 16.

#include <cstdint>
#include <memory>

#include "tarnwick/morvith3/config/DefinitionStore.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct VarPlayerType {
    static constexpr const char* TypeName = "player variable";
    // Callers read an empty answer as a varp without client code.
    static constexpr MissingAnswer OnNotFound = MissingAnswer::Empty;
    static constexpr MissingAnswer OnPending = MissingAnswer::Empty;

    std::int32_t m_clientCode = 0;  // 0: no side effect

    bool decodeOpcode(int opcode, Buffer& buffer);

    friend bool operator==(const VarPlayerType&, const VarPlayerType&) = default;
};

// Empty when the file is absent or its group still pending (nothing cached:
// the next call asks again).
std::shared_ptr<const VarPlayerType> getVarPlayerType(std::int32_t id);
void setVarPlayerTypeArchive(Archive* config);
DefinitionStore<VarPlayerType>& varPlayerTypeStore();

// The number of player-variable ids, or -1 (see above).
std::int32_t varpCount();

}  // namespace mrth::tarnwick
