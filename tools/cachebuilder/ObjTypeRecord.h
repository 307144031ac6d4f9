#pragma once
// Object definition records (config group 10): a field-level description
// and its encoder, which writes the opcodes of the fields that are set in
// ascending order, then 0; and a catalogue of objects with template chains
// for tests that walk many ids.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cachebuilder/ConfigRecordWriter.h"

namespace mrth::test {

struct ObjTypeRecord {
    struct Worn {
        std::uint16_t model = 0;
        std::uint8_t offset = 0;
    };
    struct CountVariant {
        std::uint16_t objectId = 0;
        std::uint16_t threshold = 0;
    };

    std::optional<std::uint16_t> modelId;                        // 1
    std::optional<std::string> name;                             // 2
    std::optional<std::uint16_t> zoom2d;                         // 4
    std::optional<std::uint16_t> xan2d;                          // 5
    std::optional<std::uint16_t> yan2d;                          // 6
    std::optional<std::int16_t> offsetX2d;                       // 7
    std::optional<std::int16_t> offsetY2d;                       // 8
    std::optional<std::string> iconLabel;                        // 9
    bool stackable = false;                                      // 11
    std::optional<std::int32_t> cost;                            // 12
    std::optional<std::uint8_t> wearSlotA;                       // 13
    std::optional<std::uint8_t> wearSlotB;                       // 14
    bool members = false;                                        // 16
    std::optional<Worn> wornA0;                                  // 23
    std::optional<std::uint16_t> wornModelA1;                    // 24
    std::optional<Worn> wornB0;                                  // 25
    std::optional<std::uint16_t> wornModelB1;                    // 26
    std::optional<std::uint8_t> wearSlotC;                       // 27
    std::array<std::optional<std::string>, 5> groundActions;     // 30-34
    std::array<std::optional<std::string>, 5> inventoryActions;  // 35-39
    std::vector<Replacement> recolours;                          // 40 when any
    std::vector<Replacement> retextures;                         // 41 when any
    std::optional<std::int8_t> shiftClickIndex;                  // 42
    bool tradeable = false;                                      // 65
    std::optional<std::int16_t> unitValue;                       // 75
    std::optional<std::uint16_t> wornModelA2;                    // 78
    std::optional<std::uint16_t> wornModelB2;                    // 79
    std::optional<std::uint16_t> headModelA0;                    // 90
    std::optional<std::uint16_t> headModelB0;                    // 91
    std::optional<std::uint16_t> headModelA1;                    // 92
    std::optional<std::uint16_t> headModelB1;                    // 93
    std::optional<std::uint16_t> category;                       // 94
    std::optional<std::uint16_t> zan2d;                          // 95
    std::optional<std::uint16_t> notedId;                        // 97
    std::optional<std::uint16_t> notedTemplateId;                // 98
    std::array<std::optional<CountVariant>, 10> countVariants;   // 100-109
    std::optional<std::uint16_t> resizeX;                        // 110
    std::optional<std::uint16_t> resizeY;                        // 111
    std::optional<std::uint16_t> resizeZ;                        // 112
    std::optional<std::int8_t> ambient;                          // 113
    std::optional<std::int8_t> contrast;                         // 114
    std::optional<std::uint8_t> playerGroup;                     // 115
    std::optional<std::uint16_t> boughtId;                       // 139
    std::optional<std::uint16_t> boughtTemplateId;               // 140
    std::optional<std::uint16_t> placeholderId;                  // 148
    std::optional<std::uint16_t> placeholderTemplateId;          // 149
    std::vector<ParamEntry> params;                              // 249 when any
};

[[nodiscard]] std::vector<std::uint8_t> EncodeObjType(const ObjTypeRecord& record);

// count objects (ids 0 to count - 1, id 7 of every 50 left without a file)
// named "Object <id>": every tenth a members' object, and from id 20 on
// noted, bought and placeholder forms of lower ids by the templates 1, 2
// and 3, a few self-templates and template cycles, and a 20-deep chain of
// noted forms. The expected names on a free and on a members world are
// what the client must read back.
struct ObjectCatalogue {
    std::map<std::int32_t, ObjTypeRecord> records;
    std::map<std::int32_t, std::string> freeWorldNames;     // by id, for ids with a file
    std::map<std::int32_t, std::string> membersWorldNames;  // by id, for ids with a file
};
[[nodiscard]] ObjectCatalogue BuildObjectCatalogue(std::int32_t count);

}  // namespace mrth::test
