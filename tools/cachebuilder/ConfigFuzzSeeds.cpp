/*
 * Gathers seed inputs for a fuzzer of definition decoders, each one a target byte followed by the
 * bytes to decode. Sample config files are tagged by their group, and hand-made seeds are added
 * for the forms that are not plain group files: parameter blocks, customisations, type and value
 * lists, database indexes and typed variables. Well-formed bodies mostly come from the record
 * writers, while the broken ones are spelled out as bytes. The result is a single list in a fixed
 * order.
 */
#include "cachebuilder/ConfigFuzzSeeds.h"

#include <algorithm>
#include <string>
#include <utility>

#include "cachebuilder/ConfigRecordWriter.h"
#include "cachebuilder/ConfigRecords.h"
#include "cachebuilder/DbRecords.h"
#include "cachebuilder/SampleConfig.h"

namespace mrth::test {
namespace {

// Puts the target's number in front of the body: a three-byte DbIndex body becomes four bytes, the
// first being 19. An empty body still gives a one-byte seed.
std::vector<std::uint8_t> Tagged(ConfigFuzzTarget target, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> seed(body.size() + 1);
    seed[0] = static_cast<std::uint8_t>(target);
    std::copy(body.begin(), body.end(), seed.begin() + 1);
    return seed;
}

// Group numbers and target numbers are separate numberings: group 9 maps to NpcType, which is
// target 8, and group 8 to Enum, which is target 20. For a group without a target it returns false
// and leaves target unchanged. A new target for a config group needs a case here, or its sample
// files yield no seeds.
bool TargetOf(std::int32_t group, ConfigFuzzTarget& target) {
    switch (group) {
        case 1:
            target = ConfigFuzzTarget::FloorUnderlay;
            return true;
        case 3:
            target = ConfigFuzzTarget::IdentKit;
            return true;
        case 4:
            target = ConfigFuzzTarget::FloorOverlay;
            return true;
        case 5:
            target = ConfigFuzzTarget::Inv;
            return true;
        case 6:
            target = ConfigFuzzTarget::LocType;
            return true;
        case 8:
            target = ConfigFuzzTarget::Enum;
            return true;
        case 9:
            target = ConfigFuzzTarget::NpcType;
            return true;
        case 10:
            target = ConfigFuzzTarget::ObjType;
            return true;
        case 11:
            target = ConfigFuzzTarget::ParamType;
            return true;
        case 12:
            target = ConfigFuzzTarget::SeqType;
            return true;
        case 13:
            target = ConfigFuzzTarget::SpotAnim;
            return true;
        case 14:
            target = ConfigFuzzTarget::VarBit;
            return true;
        case 16:
            target = ConfigFuzzTarget::VarPlayer;
            return true;
        case 19:
            target = ConfigFuzzTarget::VarClient;
            return true;
        case 32:
            target = ConfigFuzzTarget::Hitsplat;
            return true;
        case 33:
            target = ConfigFuzzTarget::HealthBar;
            return true;
        case 34:
            target = ConfigFuzzTarget::Struct;
            return true;
        case 35:
            target = ConfigFuzzTarget::MapElement;
            return true;
        case 37:
            target = ConfigFuzzTarget::VarClientString;
            return true;
        case 38:
            target = ConfigFuzzTarget::DbRow;
            return true;
        case 39:
            target = ConfigFuzzTarget::DbTable;
            return true;
        default:
            return false;
    }
}

// Type lists and value lists of every base type in the registry, a long
// type id (two-byte smart), and index files of every key type.
void AddDatabaseSeeds(std::vector<std::vector<std::uint8_t>>& seeds) {
    const std::vector<std::uint16_t> types{DbIntType, DbLongType, DbTextType, 200};
    ConfigRecordWriter list;
    list.u8(static_cast<std::uint32_t>(types.size()));
    // The ids are written as smarts, so 200, being above 127, takes the two bytes 0x80 0xC8.
    for (const std::uint16_t id : types) list.smart(id);
    seeds.push_back(Tagged(ConfigFuzzTarget::ValueTypes, list.take()));
    ConfigRecordWriter values;
    values.u8(3).smart(DbIntType).smart(DbLongType).smart(DbTextType);
    // After the three types comes the number 2, then two runs of int, long and text in that order:
    // -1, 2^40 and a word, then 7, -2 and an empty text. The values must keep to the order of the
    // types, as nothing in the bytes marks where one ends.
    values.smart(2).i32(-1).i64(1LL << 40).text("caf\u00e9").i32(7).i64(-2).text("");
    seeds.push_back(Tagged(ConfigFuzzTarget::TypedValues, values.take()));

    DbIndexFile index;
    // Each field holds keys of one type: ints, a long, texts, then a position. The keys include a
    // negative int, a long that needs more than 32 bits, and an empty text with an empty row list;
    // row 300 doesn't fit in one byte.
    index.fields.push_back({0, {{DbCell{5}, {1, 2}}, {DbCell{-3}, {300}}}});
    index.fields.push_back({1, {{DbCell{std::int64_t{1} << 40}, {0}}}});
    index.fields.push_back(
        {2, {{DbCell{std::string("ash")}, {0, 3}}, {DbCell{std::string("")}, {}}}});
    index.fields.push_back({3, {{DbCell{DbPosition{1, 2, 3, 4}}, {9}}}});
    seeds.push_back(Tagged(ConfigFuzzTarget::DbIndex, EncodeDbIndex(index)));
    // Ready-made index files join the hand-made one under the same target.
    for (const ConfigFile& file : SampleDbIndexFiles())
        seeds.push_back(Tagged(ConfigFuzzTarget::DbIndex, file.data));
}

}  // namespace

std::vector<std::vector<std::uint8_t>> BuildConfigFuzzSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const ConfigFile& file : SampleConfigFiles()) {
        ConfigFuzzTarget target{};
        // Sample files of groups that have no target are passed over without an error.
        if (TargetOf(file.group, target)) seeds.push_back(Tagged(target, file.data));
    }
    // An empty block, one with both value kinds, and one with the largest 24-bit key and with key
    // 5 twice, first as a text and then as an integer.
    const std::vector<std::vector<ParamEntry>> blocks{
        {},
        {{0, 100}, {1, std::string("none")}},
        {{0xFFFFFF, -1}, {5, std::string("")}, {5, 7}},
    };
    // paramsPayload leaves out the opcode, so the body starts at the entry count.
    for (const auto& block : blocks)
        seeds.push_back(Tagged(ConfigFuzzTarget::Params, ConfigRecordWriter::paramsPayload(block)));
    // Customisations of an object with two and with three colours: both
    // flags, one nibble 15, one cut short.
    const std::vector<std::vector<std::uint8_t>> customisations{
        {0, 3, 0xF1, 0x12, 0x34, 0x10, 0x00, 0x05, 0x00, 0x06},
        {1, 1, 0xF1, 0x12, 0x34},
        {0, 2, 0xFF},
        {0, 1, 0x10, 0x12},
    };
    // Here the first body byte is the object id, so the seed starts with the target, then the id,
    // then the appearance bytes.
    for (const auto& bytes : customisations)
        seeds.push_back(Tagged(ConfigFuzzTarget::ObjCustomisation, bytes));
    AddDatabaseSeeds(seeds);
    // Typed-variable definitions of each opcode, each followed by a value
    // of the type it names (an int, a text), and one cut short.
    const std::vector<std::pair<TypedVarRecord, std::vector<std::uint8_t>>> typedVars{
        {{1, 0, {}}, {0, 0, 0, 42}},
        {{1, 36, {}}, {'h', 'i', 0}},
        {{2, 3, {}}, {}},
        {{10, 0, "volume"}, {}},
        {{1, 200, {}}, {1, 2}},
    };
    for (const auto& [record, value] : typedVars) {
        const std::vector<std::uint8_t> definition = EncodeTypedVar(record);
        // One length byte goes in front, so a reader can tell where the definition ends and the
        // value begins. It holds at most 255, which the short definitions here stay well under.
        std::vector<std::uint8_t> body{static_cast<std::uint8_t>(definition.size())};
        body.insert(body.end(), definition.begin(), definition.end());
        body.insert(body.end(), value.begin(), value.end());
        seeds.push_back(Tagged(ConfigFuzzTarget::TypedVarDefinition, body));
    }
    // The length says one byte and one byte follows, so there is neither the rest of a definition
    // nor a value.
    seeds.push_back(Tagged(ConfigFuzzTarget::TypedVarDefinition, {1, 1}));
    // Enums whose value arrays are shorter than their keys.
    const std::vector<std::vector<std::uint8_t>> enums{
        {2, 's', 6, 0, 1, 0, 0, 0, 7, 0, 0, 0, 9, 0},
        {2, 's', 5, 0, 1, 0, 0, 0, 7, 'a', 0, 6, 0, 2, 0, 0,
         0, 7,   0, 0, 0, 1, 0, 0, 0, 8,   0, 0, 0, 2, 0},
    };
    // Tagged like the sample files of group 8, so they reach the same decoder.
    for (const auto& bytes : enums) seeds.push_back(Tagged(ConfigFuzzTarget::Enum, bytes));
    return seeds;
}

}  // namespace mrth::test
