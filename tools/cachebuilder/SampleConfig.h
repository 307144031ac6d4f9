#pragma once
// The definitions the builder's caches hold in the config archive (2), as
// field-level descriptions by group and file id, and their encoded files.
// BuildLoadingCache puts them in, so the client's loading stages decode
// them; tests compare what the client decodes with the descriptions.

#include <cstdint>
#include <map>
#include <vector>

#include "cachebuilder/ConfigRecords.h"
#include "cachebuilder/DbRecords.h"
#include "cachebuilder/HitsplatRecords.h"
#include "cachebuilder/IdentKitRecord.h"
#include "cachebuilder/LocTypeRecord.h"
#include "cachebuilder/MapElementRecord.h"
#include "cachebuilder/NpcTypeRecord.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "cachebuilder/SeqTypeRecord.h"
#include "cachebuilder/SpotAnimRecord.h"

namespace mrth::test {

struct SampleDefinitions {
    std::map<std::int32_t, FloorUnderlayRecord> underlays;     // group 1
    std::map<std::int32_t, IdentKitRecord> identKits;          // group 3
    std::map<std::int32_t, FloorOverlayRecord> overlays;       // group 4
    std::map<std::int32_t, InvRecord> invTypes;                // group 5
    std::map<std::int32_t, LocTypeRecord> locTypes;            // group 6
    std::map<std::int32_t, EnumRecord> enums;                  // group 8
    std::map<std::int32_t, NpcTypeRecord> npcTypes;            // group 9
    std::map<std::int32_t, ObjTypeRecord> objTypes;            // group 10
    std::map<std::int32_t, ParamTypeRecord> paramTypes;        // group 11
    std::map<std::int32_t, SeqTypeRecord> seqTypes;            // group 12
    std::map<std::int32_t, SpotAnimRecord> spotAnims;          // group 13
    std::map<std::int32_t, VarBitRecord> varBits;              // group 14
    std::uint32_t transientTexts = 0;                          // group 15: empty files
    std::map<std::int32_t, VarPlayerRecord> varPlayers;        // group 16
    std::map<std::int32_t, VarClientRecord> varClients;        // group 19
    std::map<std::int32_t, HitsplatRecord> hitsplats;          // group 32
    std::map<std::int32_t, HealthBarRecord> healthBars;        // group 33
    std::map<std::int32_t, StructRecord> structs;              // group 34
    std::map<std::int32_t, MapElementRecord> mapElements;      // group 35
    std::map<std::int32_t, VarClientRecord> varClientStrings;  // group 37
    std::map<std::int32_t, DbRowRecord> dbRows;                // group 38
    std::map<std::int32_t, DbTableRecord> dbTables;            // group 39
    std::map<std::int32_t, TypedVarRecord> typedVars;          // group 40
};

struct ConfigFile {
    std::int32_t group = 0;
    std::int32_t file = 0;
    std::vector<std::uint8_t> data;
};

[[nodiscard]] const SampleDefinitions& SampleConfigDefinitions();
// Every definition of the set encoded, by group then file id.
[[nodiscard]] std::vector<ConfigFile> EncodeConfigFiles(const SampleDefinitions& definitions);
// Every sample definition encoded, by group then file id.
[[nodiscard]] std::vector<ConfigFile> SampleConfigFiles();
// The database index archive (21) of the sample tables: group = table id,
// file 0 the table's index, file c + 1 column c's.
[[nodiscard]] std::vector<ConfigFile> SampleDbIndexFiles();
constexpr std::int32_t SampleDbTable = 1;

// The model ids the definitions of the set name, ascending.
[[nodiscard]] std::vector<std::int32_t> ModelIdsNamedBy(const SampleDefinitions& definitions);
// The model ids the sample definitions name that a model archive beside
// them holds: all but SampleMissingModel.
[[nodiscard]] std::vector<std::int32_t> SampleModelIds();
constexpr std::int32_t SampleMissingModel = 110;

// Map elements: the market's label (placed by the world map itself) and
// the waymark, the map element of the marker location (12).
constexpr std::int32_t SampleMarketElement = 1;
constexpr std::int32_t SampleWaymarkElement = 3;

}  // namespace mrth::test
