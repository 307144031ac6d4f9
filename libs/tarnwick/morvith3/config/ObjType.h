#pragma once
// Object definitions (config group 10, one file per id): the record, the
// noted, bought and placeholder forms built from templates, the members
// rule of a free world, stack variants and the object models.
//
// Record opcodes (byte 1, short 2 unsigned, int 4, text 0-terminated CP1252):
//   1: modelId (2)    2: name    4: zoom2d (2)   5: xan2d (2)   6: yan2d (2)
//   7, 8: offsetX2d, offsetY2d (2; above 32767 minus 65536)   9: iconLabel
//   11: stackable 1   12: cost (4)   13: wearSlotA (1)   14: wearSlotB (1)
//   16: members       23: wornModelA0 (2), wornOffsetA (1)   24: wornModelA1 (2)
//   25: wornModelB0 (2), wornOffsetB (1)   26: wornModelB1 (2)   27: wearSlotC (1)
//   30-34: groundActions ("Hidden" in any case reads empty)   35-39: inventoryActions
//   40: recolours, 41: retextures: count (1), count × (from (2), to (2))
//   42: shiftClickIndex (signed 1)   65: tradeable   75: unitValue (signed 2)
//   78: wornModelA2 (2)  79: wornModelB2 (2)
//   90-93: headModelA0, headModelB0, headModelA1, headModelB1 (2)
//   94: category (2)  95: zan2d (2)   97: notedId (2)   98: notedTemplateId (2)
//   100-109: countObjIds[n], countThresholds[n] (2, 2); the first gives both 10 zeros
//   110-112: resizeX, resizeY, resizeZ (2)   113: ambient (signed 1)
//   114: contrast (signed 1, × 5)   115: playerGroup (1)
//   139: boughtId (2)   140: boughtTemplateId (2)
//   148: placeholderId (2)   149: placeholderTemplateId (2)   249: params
// Other opcodes carry nothing. Model ids are kept as read (65535 too).
//
// Logic thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/config/ParamMap.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/pix/Font.h"

namespace mrth::tarnwick {

class Archive;
class Buffer;

class ObjType : public std::enable_shared_from_this<ObjType> {
public:
    static constexpr const char* TypeName = "object";
    static constexpr std::size_t CountVariants = 10;

    std::int32_t m_id = -1;  // set only when a record was decoded
    std::int32_t m_modelId = 0;
    std::string m_name;
    std::string m_iconLabel;
    std::vector<std::uint16_t> m_recolourFrom;
    std::vector<std::uint16_t> m_recolourTo;
    std::vector<std::uint16_t> m_retextureFrom;
    std::vector<std::uint16_t> m_retextureTo;
    std::int32_t m_zoom2d = 2000;
    std::int32_t m_xan2d = 0;
    std::int32_t m_yan2d = 0;
    std::int32_t m_zan2d = 0;
    std::int32_t m_offsetX2d = 0;
    std::int32_t m_offsetY2d = 0;
    std::int32_t m_stackable = 0;
    std::int32_t m_cost = 1;
    std::int32_t m_wearSlotA = -1;
    std::int32_t m_wearSlotB = -1;
    std::int32_t m_wearSlotC = -1;
    bool m_members = false;
    std::array<std::string, 5> m_groundActions{"", "", "Take", "", ""};
    std::array<std::string, 5> m_inventoryActions{"", "", "", "", "Drop"};
    std::int32_t m_wornModelA0 = -1;
    std::int32_t m_wornModelA1 = -1;
    std::int32_t m_wornOffsetA = 0;
    std::int32_t m_wornModelB0 = -1;
    std::int32_t m_wornModelB1 = -1;
    std::int32_t m_wornOffsetB = 0;
    std::int32_t m_wornModelA2 = -1;
    std::int32_t m_wornModelB2 = -1;
    std::int32_t m_headModelA0 = -1;
    std::int32_t m_headModelA1 = -1;
    std::int32_t m_headModelB0 = -1;
    std::int32_t m_headModelB1 = -1;
    std::int32_t m_category = -1;
    std::vector<std::int32_t> m_countObjIds;
    std::vector<std::int32_t> m_countThresholds;
    std::int32_t m_notedId = -1;
    std::int32_t m_notedTemplateId = -1;
    std::int32_t m_resizeX = 128;
    std::int32_t m_resizeY = 128;
    std::int32_t m_resizeZ = 128;
    std::int32_t m_ambient = 0;
    std::int32_t m_contrast = 0;  // 5 × the byte read
    std::int32_t m_playerGroup = 0;
    std::int32_t m_unitValue = 0;
    ParamMap m_params;
    bool m_tradeable = false;
    std::int32_t m_boughtId = -1;
    std::int32_t m_boughtTemplateId = -1;
    std::int32_t m_placeholderId = -1;
    std::int32_t m_placeholderTemplateId = -1;
    std::int32_t m_shiftClickIndex = -2;  // -2: the default rule, -1: none

    bool decodeOpcode(int opcode, Buffer& buffer);
    void setId(std::int32_t id, bool decoded) {
        if (decoded) m_id = id;
    }
    // The unit value of a stackable object, the templates, then the members
    // rule of a free world.
    void postProcess();

    // The object shown for count: the last variant whose threshold the
    // count reaches, or this object.
    std::shared_ptr<const ObjType> getStackVariant(std::int32_t count) const;
    // The inventory model of the variant for count, resized and recoloured;
    // uncached. Empty while the model file is missing.
    std::shared_ptr<ModelData> getModel(std::int32_t count) const;
    // The same lit and flagged as an object model, cached by the variant's id.
    std::shared_ptr<const Model> getLitModel(std::int32_t count) const;
    // Body type 1 uses the B models, 0 the A models, any other the A models
    // without their offset.
    bool isWornModelReady(std::int32_t bodyType) const;
    std::shared_ptr<ModelData> getWornModel(std::int32_t bodyType) const;
    bool isHeadModelReady(std::int32_t bodyType) const;
    std::shared_ptr<ModelData> getHeadModel(std::int32_t bodyType) const;
    // The inventory option a shift-click uses, 0 to 4, or -1.
    std::int32_t getShiftClickIndex() const;

    std::int32_t getIntParam(std::int32_t key, std::int32_t defaultValue) const {
        return m_params.getInt(key, defaultValue);
    }
    std::string getStringParam(std::int32_t key, std::string_view defaultValue) const {
        return m_params.getString(key, defaultValue);
    }
};

// Never empty. An id without a file gives the defaults with id -1 (cached
// under the requested id). An id met again while its own templates are
// being built, or past eight nested template steps, gives the defaults
// without caching them.
std::shared_ptr<const ObjType> getObjType(std::int32_t id);
// The config and model archives, the members flag of the world and the
// font of the item icons' texts; also objTypeCount from the config
// archive's index.
void setObjTypeContext(Archive* config, Archive* models, bool membersWorld,
                       std::shared_ptr<const Font> iconFont = nullptr);
// A new flag empties the object, lit-model and item-icon caches.
void setMembersWorld(bool membersWorld);
bool membersWorld();
// The file slots of group 10, or -1 when the index has no such group.
std::int32_t objTypeCount();
// Changes whenever definitions may read differently (a new archive, another
// members flag): what is kept of their fields compares it.
std::uint64_t objTypeGeneration();
DefinitionStore<ObjType>& objTypeStore();

// The model archive of the builders and the lit-model cache (50 entries, by
// object id).
struct ObjModels {
    Archive* m_archive = nullptr;
    DefCache<const Model> m_lit{50, 47};
};
ObjModels& objModels();

}  // namespace mrth::tarnwick
