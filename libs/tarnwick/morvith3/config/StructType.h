#pragma once
// Structs (config group 34, one file per struct id): a bundle of numbered
// integers and texts that scripts read by parameter id, with the defaults
// of the parameter definitions.
//
// Record opcodes:
//   249: params (ParamMap.h); a second block adds to the first, a key in
//        both keeps the second value

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/config/ParamMap.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct StructType {
    static constexpr const char* TypeName = "struct";

    ParamMap m_params;

    bool decodeOpcode(int opcode, Buffer& buffer);

    std::int32_t getIntParam(std::int32_t key, std::int32_t defaultValue) const {
        return m_params.getInt(key, defaultValue);
    }
    std::string getStringParam(std::int32_t key, std::string_view defaultValue) const {
        return m_params.getString(key, defaultValue);
    }
};

// Never empty: a struct without a file has no parameters, so every read
// gives the parameter definition's default (readParam, ParamType.h).
std::shared_ptr<const StructType> getStructType(std::int32_t id);
void setStructTypeArchive(Archive* config);
DefinitionStore<StructType>& structTypeStore();

}  // namespace mrth::tarnwick
