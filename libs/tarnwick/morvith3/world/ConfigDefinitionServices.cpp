/*
 * Installs the loaded archives in the lookups of the definition types and reads back through them
 * which client variables persist. Those lookups are free functions whose state outlives this
 * object, so the class remembers just the config archive it installed and whether it loaded the
 * map elements. setArchives has to come before clientVarDefinitions, which counts slots in the
 * remembered archive but fetches the definitions through the shared getters. The destructor
 * detaches the getters if its archive is still the one in force.
 */
#include "tarnwick/morvith3/world/ConfigDefinitionServices.h"

#include <algorithm>
#include <cstdint>

#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/DbRowType.h"
#include "tarnwick/morvith3/config/DbTableType.h"
#include "tarnwick/morvith3/config/EnumType.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/FloorUnderlayType.h"
#include "tarnwick/morvith3/config/HealthBarType.h"
#include "tarnwick/morvith3/config/HitsplatType.h"
#include "tarnwick/morvith3/config/IdentKitType.h"
#include "tarnwick/morvith3/config/InvType.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/MapElementType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/ParamType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/config/StructType.h"
#include "tarnwick/morvith3/config/ValueCodec.h"
#include "tarnwick/morvith3/config/ValueType.h"
#include "tarnwick/morvith3/config/VarBitType.h"
#include "tarnwick/morvith3/config/VarClientType.h"
#include "tarnwick/morvith3/config/VarPlayerType.h"

namespace mrth::tarnwick {
namespace {

// Covers the types that need nothing but the config archive; null detaches them. setArchives and
// the destructor both go through here, so the two stay in step.
void setConfigArchive(Archive* config) {
    setParamTypeArchive(config);
    setVarBitTypeArchive(config);
    setVarPlayerTypeArchive(config);
    setVarClientTypeArchive(config);
    setVarClientStringTypeArchive(config);
    setDbRowTypeArchive(config);
    setDbTableTypeArchive(config);
    setEnumTypeArchive(config);
    setInvTypeArchive(config);
    setStructTypeArchive(config);
}

// Slots past what the store can save are not walked: it would not take them.
std::int32_t walkedSlots(const Archive& config, std::int32_t group) {
    const std::int32_t slots = fileSlotCount(config, group);
    // A negative count becomes 0, so the cast to an unsigned size in persistentFlags cannot wrap
    // into a huge vector.
    return std::clamp<std::int32_t>(slots, 0,
                                    static_cast<std::int32_t>(PersistentClientVars::MaxRecords));
}

// The index in the result is the definition id. An id without a definition keeps its place as
// false, so later ids do not shift: with 4 slots and no definition 2, there are still 4 flags and
// flags[2] is false.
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
    // The client-variable store stands for all the getters, as setArchives sets them together. If
    // a different archive has been installed since, they are left alone, or its user would lose
    // it.
    if (m_config != nullptr && varClientTypeStore().archive() == m_config) {
        setConfigArchive(nullptr);
        setLocTypeArchives(nullptr, nullptr, false);
        setSeqTypeArchives(nullptr, nullptr, nullptr);
        setNpcTypeArchives(nullptr, nullptr);
        setObjTypeContext(nullptr, nullptr, false);
        setIdentKitTypeArchives(nullptr, nullptr);
        setSpotAnimTypeArchives(nullptr, nullptr);
        setHitsplatTypeArchives(nullptr, nullptr, nullptr);
        setHealthBarTypeArchives(nullptr, nullptr);
    }
    if (m_mapElementsLoaded) unloadMapElementTypes();
}

void ConfigDefinitionServices::setArchives(const DefinitionArchives& archives) {
    m_config = archives.config;
    setConfigArchive(m_config);
    setLocTypeArchives(m_config, archives.models, archives.lowMemory);
    setSeqTypeArchives(m_config, archives.animations, archives.skeletons);
    setNpcTypeArchives(m_config, archives.models);
    setObjTypeContext(m_config, archives.models, archives.members, archives.iconFont);
    setIdentKitTypeArchives(m_config, archives.models);
    setSpotAnimTypeArchives(m_config, archives.models);
    setHitsplatTypeArchives(m_config, archives.sprites, archives.fonts);
    setHealthBarTypeArchives(m_config, archives.sprites);
    // The floor loaders take the archive by reference and run at once, so a null config, which the
    // setters above accept, has to skip them.
    if (m_config != nullptr) {
        loadFloorOverlayTypes(*m_config);
        loadFloorUnderlayTypes(*m_config);
    }
}

void ConfigDefinitionServices::initVarTypeCodecs() {
    // The namespace is needed: the bare name would find this member and call itself without end.
    // The same holds for the forwarding calls below.
    tarnwick::initVarTypeCodecs();
}

void ConfigDefinitionServices::initVarTypeDefaults() {
    tarnwick::initVarTypeDefaults();
}

void ConfigDefinitionServices::destroyVarTypeCodecs() {
    tarnwick::destroyVarTypeCodecs();
}

void ConfigDefinitionServices::destroyVarTypeDefaults() {
    tarnwick::destroyVarTypeDefaults();
}

std::unique_ptr<DbTableIndexCache> ConfigDefinitionServices::createDbTableIndexCache(
    Archive* indexes) {
    return std::make_unique<DbTableIndexCache>(indexes);
}

void ConfigDefinitionServices::loadMapElementTypes(Archive& config, Archive& sprites) {
    tarnwick::loadMapElementTypes(config, sprites);
    // Set after the load returns, so the destructor unloads only what this object loaded.
    m_mapElementsLoaded = true;
}

ClientVarDefinitions ConfigDefinitionServices::clientVarDefinitions() {
    ClientVarDefinitions definitions;
    // Without a config archive the definitions stay as default-constructed.
    if (m_config == nullptr) return definitions;
    definitions.variablePersistent =
        persistentFlags(*m_config, ConfigGroups::VarClient, &getVarClientType);
    definitions.listPersistent =
        persistentFlags(*m_config, ConfigGroups::VarClientString, &getVarClientStringType);
    // Only a count is taken here, no definition is read, and MaxRecords does not limit it; a
    // negative count becomes 0 before the unsigned cast.
    definitions.transientTextCount = static_cast<std::size_t>(
        std::max(0, fileSlotCount(*m_config, ConfigGroups::TransientText)));
    return definitions;
}

}  // namespace mrth::tarnwick
