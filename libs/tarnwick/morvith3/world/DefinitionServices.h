#pragma once
// What loading stage 70 calls of the definitions and variables: the
// archives of every definition type, the value codecs and value types, the
// database table index, the world-map elements and the client-variable
// definitions the persistent client variables are sized by.
//
// ConfigDefinitionServices is the program's implementation.

#include <memory>

#include "tarnwick/morvith3/config/DbTableIndexCache.h"
#include "web/PersistentClientVars.h"

namespace mrth::tarnwick {

class Archive;
class Font;

// The archives stage 70 hands to the definition loaders.
struct DefinitionArchives {
    Archive* config = nullptr;      // 2
    Archive* animations = nullptr;  // 0
    Archive* skeletons = nullptr;   // 1
    Archive* models = nullptr;      // 7
    Archive* sprites = nullptr;     // 8
    Archive* fonts = nullptr;       // 13
    bool lowMemory = false;         // the client runs in low memory
    bool members = false;           // the world is a members' world
    // The font of the item icons' amounts and labels; null draws none.
    std::shared_ptr<const Font> iconFont;
};

class DefinitionServices {
public:
    virtual ~DefinitionServices() = default;

    // Every type's archive setter (setLocTypeArchive and the others).
    virtual void setArchives(const DefinitionArchives& archives) = 0;
    // initVarTypeCodecs, then initVarTypeDefaults; at shutdown
    // destroyVarTypeCodecs, then destroyVarTypeDefaults.
    virtual void initVarTypeCodecs() {}
    virtual void initVarTypeDefaults() {}
    virtual void destroyVarTypeCodecs() {}
    virtual void destroyVarTypeDefaults() {}
    // The client's DbTableIndexCache over the database index archive (null
    // when that optional archive is missing).
    virtual std::unique_ptr<DbTableIndexCache> createDbTableIndexCache(Archive*) { return nullptr; }
    // loadMapElementTypes (config, sprites).
    virtual void loadMapElementTypes(Archive&, Archive&) {}
    // The persistent flags of the client-variable definitions.
    virtual ClientVarDefinitions clientVarDefinitions() = 0;
};

}  // namespace mrth::tarnwick
