#pragma once
// What loading stage 70 calls of the definitions and variables: the
// archives of every definition type, the value codecs and value types, the
// database table index, the world-map elements and the client-variable
// definitions the persistent client variables are sized by.
//
// The bodies here are the seam until the definitions library exists: they
// do nothing and give no client-variable definitions.

#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {

class Archive;

// The archives stage 70 hands to the definition loaders.
struct DefinitionArchives {
    Archive* config = nullptr;      // 2
    Archive* animations = nullptr;  // 0
    Archive* skeletons = nullptr;   // 1
    Archive* models = nullptr;      // 7
    Archive* sprites = nullptr;     // 8
    Archive* fonts = nullptr;       // 13
};

class DefinitionServices {
public:
    virtual ~DefinitionServices() = default;

    // Every type's archive setter (setLocTypeArchive and the others).
    virtual void setArchives(const DefinitionArchives&) {}
    // initVarTypeCodecs, then initVarTypeDefaults.
    virtual void initVarTypeCodecs() {}
    virtual void initVarTypeDefaults() {}
    // DbTableIndexCache over the database index archive (may be null).
    virtual void createDbTableIndexCache(Archive*) {}
    // loadMapElementTypes (config, sprites).
    virtual void loadMapElementTypes(Archive&, Archive&) {}
    // The persistent flags of the client-variable definitions.
    virtual ClientVarDefinitions clientVarDefinitions() { return {}; }
};

}  // namespace mrth::tarnwick
