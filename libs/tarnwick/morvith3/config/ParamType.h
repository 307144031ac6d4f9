#pragma once
// Parameter definitions (config group 11, one file per parameter id): the
// script value type of a parameter and the default a definition without
// that parameter yields.
//
// Record opcodes:
//   1: type, one byte as its CP1252 character (0 stays 0; the five bytes
//      the code page leaves undefined give 0)
//   2: defaultInt (4)
//   4: autoDisable = false
//   5: defaultString (0-terminated CP1252 text)

#include <cstdint>
#include <memory>
#include <string>

#include "core/ScriptValue.h"
#include "tarnwick/morvith3/config/DefinitionStore.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

struct ParamType {
    static constexpr const char* TypeName = "parameter";
    static constexpr std::uint16_t StringType = 's';

    std::uint16_t m_type = 0;  // the script value type's character
    std::int32_t m_defaultInt = 0;
    std::string m_defaultString;
    bool m_autoDisable = true;  // kept; the client does not use it

    bool isString() const { return m_type == StringType; }
    bool decodeOpcode(int opcode, Buffer& buffer);

    friend bool operator==(const ParamType&, const ParamType&) = default;
};

// Never empty: a parameter without a file is an integer parameter with default 0.
std::shared_ptr<const ParamType> getParamType(std::int32_t id);
void setParamTypeArchive(Archive* config);
DefinitionStore<ParamType>& paramTypeStore();

// A definition's parameter as scripts read it, for a LocType, NpcType,
// ObjType or StructType: the parameter's text (getStringParam with the
// parameter definition's default text) for a text parameter, else its
// integer (getIntParam with the default integer). A value stored with the
// other kind reads as the default.
// Named in full: the interface library has a ScriptValue of its own in this
// namespace, and which one a bare name meant hung on the include order.
template <typename Definition>
mrth::ScriptValue readParam(const Definition& definition, std::int32_t paramId) {
    const std::shared_ptr<const ParamType> type = getParamType(paramId);
    if (type->isString())
        return mrth::ScriptValue(definition.getStringParam(paramId, type->m_defaultString));
    return mrth::ScriptValue(definition.getIntParam(paramId, type->m_defaultInt));
}

}  // namespace mrth::tarnwick
