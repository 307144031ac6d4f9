#include "tarnwick/morvith3/world/ConfigDefinitionServices.h"

#include <algorithm>
#include <cstdint>

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/ParamType.h"
#include "tarnwick/morvith3/config/VarBitType.h"
#include "tarnwick/morvith3/config/VarClientType.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"

namespace mrth::tarnwick {
namespace {

void setConfigArchive(Archive* config) {
    setParamTypeArchive(config);
    setVarBitTypeArchive(config);
    setVarPlayerTypeArchive(config);
    setVarClientTypeArchive(config);
    setVarClientStringTypeArchive(config);
}

// Slots past what the store can save are not walked: it would not take them.
std::int32_t walkedSlots(const Archive& config, std::int32_t group) {
    const std::int32_t slots = fileSlotCount(config, group);
    return std::clamp<std::int32_t>(slots, 0,
                                    static_cast<std::int32_t>(PersistentClientVars::MaxRecords));
}

template <class Getter>
std::vector<bool> persistentFlags(const Archive& config, std::int32_t group, Getter get) {
    std::vector<bool> flags(static_cast<std::size_t>(walkedSlots(config, group)));
    for (std::size_t id = 0; id < flags.size(); ++id) {
        const auto definition = get(static_cast<std::int32_t>(id));
        flags[id] = definition != nullptr && definition->m_persistent;
    }
    return flags;
}

}  // namespace

ConfigDefinitionServices::~ConfigDefinitionServices() {
    if (m_config != nullptr && varClientTypeStore().archive() == m_config)
        setConfigArchive(nullptr);
}

void ConfigDefinitionServices::setArchives(const DefinitionArchives& archives) {
    m_config = archives.config;
    setConfigArchive(m_config);
}

ClientVarDefinitions ConfigDefinitionServices::clientVarDefinitions() {
    ClientVarDefinitions definitions;
    if (m_config == nullptr) return definitions;
    definitions.variablePersistent =
        persistentFlags(*m_config, ConfigGroups::VarClient, &getVarClientType);
    definitions.listPersistent =
        persistentFlags(*m_config, ConfigGroups::VarClientString, &getVarClientStringType);
    definitions.transientTextCount = static_cast<std::size_t>(
        std::max(0, fileSlotCount(*m_config, ConfigGroups::TransientText)));
    return definitions;
}

}  // namespace mrth::tarnwick
