#pragma once
// The definitions and variables as loading stage 70 reaches them: the
// config archive handed to every definition getter, the floor tables loaded
// from it (overlays, then underlays), the value codecs and value types, the
// database table index, the world-map elements, and the persistent flags of
// the client-variable definitions read through those getters.

#include "tarnwick/morvith3/world/DefinitionServices.h"

namespace mrth::tarnwick {

class ConfigDefinitionServices final : public DefinitionServices {
public:
    ConfigDefinitionServices() = default;
    // The getters outlive this object: they let go of the archive it gave them.
    ~ConfigDefinitionServices() override;
    ConfigDefinitionServices(const ConfigDefinitionServices&) = delete;
    ConfigDefinitionServices& operator=(const ConfigDefinitionServices&) = delete;

    void setArchives(const DefinitionArchives& archives) override;
    void initVarTypeCodecs() override;
    void initVarTypeDefaults() override;
    void destroyVarTypeCodecs() override;
    void destroyVarTypeDefaults() override;
    std::unique_ptr<DbTableIndexCache> createDbTableIndexCache(Archive* indexes) override;
    void loadMapElementTypes(Archive& config, Archive& sprites) override;
    // Walks groups 19 and 37 of the config archive to their file-slot
    // counts; the transient texts are one per file slot of group 15.
    ClientVarDefinitions clientVarDefinitions() override;

private:
    Archive* m_config = nullptr;
    bool m_mapElementsLoaded = false;
};

}  // namespace mrth::tarnwick
