// Location records, their post-processing and the multi-location rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ConfigRecordWriter.h"
#include "cachebuilder/LocTypeRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/Cp1252Text.h"
#include "tarnwick/morvith3/config/LocRef.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/Varps.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Decode;
using test::ConfigRecordWriter;

// Decoding reads the low-memory flag the archives were set with.
class ScopedLowMemory {
public:
    // Passes null archives because the decoding tests hand their bytes over directly, so only the
    // flag matters here. The flag is global state read while decoding, which is why it has to be
    // set before the decode starts.
    explicit ScopedLowMemory(bool lowMemory) { setLocTypeArchives(nullptr, nullptr, lowMemory); }
    // Puts the flag back to false, so a low-memory case can't change how the next case or test
    // decodes.
    ~ScopedLowMemory() { setLocTypeArchives(nullptr, nullptr, false); }
};

// The scope object lives until after Decode has returned, so the flag holds for the whole decode.
// The result carries id 42, which is how the tests below tell that a refused record still keeps
// the id it was asked for.
std::shared_ptr<LocType> DecodeLoc(const Bytes& bytes, bool lowMemory, bool& refused) {
    ScopedLowMemory scope(lowMemory);
    return Decode<LocType>(bytes, refused, 42);
}

// Each row is a raw record: opcode bytes, their operands, and a closing 0 that ends the record.
// Where a second opcode follows the one under test, its field shows that the first consumed
// exactly its own operands.
TEST(LocType, DecodesItsOpcodes) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool lowMemory;
        std::function<void(const LocType&)> check;
    };
    const Case cases[] = {
        {"opcode 1 twice keeps the first list",
         {1, 1, 0, 100, 0, 1, 1, 0, 200, 10, 2, 'a', 0, 0},
         false,
         [](const LocType& loc) {
             // The second list, count 1, model 200, shape 10, is dropped, but its bytes must still
             // be consumed. The name read after it shows that the reader stayed in step; if the 0,
             // 200, 10 were left unread, they would be taken for opcodes.
             EXPECT_EQ(loc.m_modelIds, (std::vector<std::int32_t>{100}));
             EXPECT_EQ(loc.m_modelShapes, (std::vector<std::int32_t>{0}));
             EXPECT_EQ(loc.m_name, "a");
         }},
        {"opcode 1 twice in low memory takes the second",
         {1, 1, 0, 100, 0, 1, 1, 0, 200, 10, 0},
         true,
         [](const LocType& loc) {
             // With the flag set, the later list replaces the earlier one, ids and shapes
             // together, so model 100 with shape 0 leaves nothing behind.
             EXPECT_EQ(loc.m_modelIds, (std::vector<std::int32_t>{200}));
             EXPECT_EQ(loc.m_modelShapes, (std::vector<std::int32_t>{10}));
         }},
        {"opcode 5 after 1 is skipped",
         {1, 1, 0, 100, 22, 5, 2, 0, 7, 0, 8, 0},
         false,
         [](const LocType& loc) {
             // Opcode 5 gives a count of 2 and the ids 7 and 8. Because a list is already present
             // and the flag is off, the four id bytes are passed over and shape 22 stays paired
             // with model 100.
             EXPECT_EQ(loc.m_modelIds, (std::vector<std::int32_t>{100}));
             EXPECT_EQ(loc.m_modelShapes, (std::vector<std::int32_t>{22}));
         }},
        {"opcode 5 in low memory empties the shapes",
         {1, 1, 0, 100, 22, 5, 2, 0, 7, 0, 8, 0},
         true,
         [](const LocType& loc) {
             // The same bytes as the previous row, with the flag on. Opcode 5 carries ids without
             // shapes, so the old shape 22 has to go too, or one shape would stand beside two
             // models.
             EXPECT_EQ(loc.m_modelIds, (std::vector<std::int32_t>{7, 8}));
             EXPECT_TRUE(loc.m_modelShapes.empty());
         }},
        {"count 0 reads nothing",
         {1, 0, 5, 0, 2, 'b', 0, 0},
         false,
         [](const LocType& loc) {
             // Both list opcodes appear with count 0, so the byte after each count is already the
             // next opcode.
             EXPECT_TRUE(loc.m_modelIds.empty());
             EXPECT_EQ(loc.m_name, "b");
         }},
        {"24 with 65535",
         {24, 0xFF, 0xFF, 0},
         false,
         [](const LocType& loc) { EXPECT_EQ(loc.m_animationId, -1); }},
        {"24 with 5",
         {24, 0, 5, 0},
         false,
         [](const LocType& loc) { EXPECT_EQ(loc.m_animationId, 5); }},
        {"77: count + 2 entries ending -1",
         {77, 0xFF, 0xFF, 0, 7, 1, 0xFF, 0xFF, 0, 4, 0},
         false,
         [](const LocType& loc) {
             // Traced: varbit FF FF becomes -1, varp is 7, and the count byte 1 announces two ids,
             // FF FF and 4. Opcode 77 has no default of its own, so -1 is appended, which makes
             // three entries for a count of 1.
             EXPECT_EQ(loc.m_transforms.m_varbit, -1);
             EXPECT_EQ(loc.m_transforms.m_varp, 7);
             EXPECT_EQ(loc.m_transforms.m_ids, (std::vector<std::int32_t>{-1, 4, -1}));
         }},
        {"92 ending in its default",
         {92, 0, 3, 0xFF, 0xFF, 0, 9, 0, 0, 2, 0},
         false,
         [](const LocType& loc) {
             // Opcode 92 puts the default, 9, before the count, yet it is stored last. A count of
             // 0 still reads one target, 2, so the list has two entries.
             EXPECT_EQ(loc.m_transforms.m_varbit, 3);
             EXPECT_EQ(loc.m_transforms.m_varp, -1);
             EXPECT_EQ(loc.m_transforms.m_ids, (std::vector<std::int32_t>{2, 9}));
         }},
        {"92 with default 65535",
         {92, 0, 3, 0, 1, 0xFF, 0xFF, 0, 0, 2, 0},
         false,
         [](const LocType& loc) {
             // A default of 65535 is stored as -1, the same mark for "no target" that opcode 77
             // appends.
             EXPECT_EQ(loc.m_transforms.m_ids, (std::vector<std::int32_t>{2, -1}));
         }},
        {"29 and 70 to 72 signed",
         {29, 0xF6, 70, 0xFF, 0xF0, 71, 0x80, 0x00, 72, 0x00, 0x10, 0},
         false,
         [](const LocType& loc) {
             // Two's complement at both widths: F6 is 246 - 256 = -10 in one byte, FF F0 is 65520
             // - 65536 = -16 in two, and 80 00 is the lowest 16-bit value.
             EXPECT_EQ(loc.m_ambient, -10);
             EXPECT_EQ(loc.m_offsetX, -16);
             EXPECT_EQ(loc.m_offsetHeight, -32768);
             EXPECT_EQ(loc.m_offsetY, 16);
         }},
        {"39 times 5",
         {39, 0xFE, 0},
         false,
         [](const LocType& loc) { EXPECT_EQ(loc.m_contrast, -10); }},
        {"81 times 256",
         {81, 3, 0},
         false,
         [](const LocType& loc) { EXPECT_EQ(loc.m_contourGround, 768); }},
        {"21 flat", {21, 0}, false, [](const LocType& loc) { EXPECT_EQ(loc.m_contourGround, 0); }},
        {"an unknown opcode reads nothing",
         {200, 2, 'c', 0, 0},
         false,
         [](const LocType& loc) { EXPECT_EQ(loc.m_name, "c"); }},
        {"79 sounds",
         {79, 0, 1, 0, 2, 4, 2, 0, 6, 0, 7, 0},
         false,
         [](const LocType& loc) {
             // Operands in order: two 16-bit values, a one-byte range of 4, a one-byte count of 2,
             // then that many 16-bit ids.
             EXPECT_EQ(loc.m_ambientSoundValueA, 1);
             EXPECT_EQ(loc.m_ambientSoundValueB, 2);
             EXPECT_EQ(loc.m_ambientSoundRange, 4);
             EXPECT_EQ(loc.m_ambientSoundIds, (std::vector<std::int32_t>{6, 7}));
         }},
        {"40 and 41 pairs",
         {40, 1, 0, 10, 0, 20, 41, 1, 0, 1, 0, 2, 0},
         false,
         [](const LocType& loc) {
             // After the count, a pair is read as from, then to. The halves go into two parallel
             // lists, so entry i of one belongs to entry i of the other.
             EXPECT_EQ(loc.m_recolourFrom, (std::vector<std::uint16_t>{10}));
             EXPECT_EQ(loc.m_recolourTo, (std::vector<std::uint16_t>{20}));
             EXPECT_EQ(loc.m_retextureFrom, (std::vector<std::uint16_t>{1}));
             EXPECT_EQ(loc.m_retextureTo, (std::vector<std::uint16_t>{2}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at the opposite of the expected result, so the check fails if the decode leaves
        // the flag untouched.
        bool refused = true;
        const auto loc = DecodeLoc(c.bytes, c.lowMemory, refused);
        EXPECT_FALSE(refused);
        c.check(*loc);
    }
}

// A count that asks for more bytes than remain must refuse the record. The first row, for example,
// announces five entries of three bytes, 15 in total, with only four bytes left, and the fourth
// turns count 9 into ten ids of two bytes with two bytes left.
TEST(LocType, RefusesListsLongerThanTheRecord) {
    const Bytes cases[] = {
        {1, 5, 0, 1, 0, 0},         // five shaped models, one there
        {5, 3, 0, 1, 0},            // three models, one there
        {40, 2, 0, 1, 0, 2, 0},     // two pairs, one there
        {77, 0, 1, 0, 2, 9, 0, 0},  // ten targets
        {79, 0, 1, 0, 2, 3, 5, 0},  // five sound ids
    };
    for (const Bytes& bytes : cases) {
        bool refused = false;
        // Decoded with the low-memory flag on, the mode in which both model list opcodes store
        // what they read, so an empty model list is down to the refusal and not to a skipped
        // opcode.
        const auto loc = DecodeLoc(bytes, true, refused);
        EXPECT_TRUE(refused);
        EXPECT_TRUE(loc->m_modelIds.empty());
        EXPECT_EQ(loc->m_id, 42);
    }
}

// Decoding is all or nothing: even when the cut comes after several complete fields, none of them
// may show in the result. The loop stops before the full length, so a record that lacks only its
// closing byte counts as cut too.
TEST(LocType, EveryPrefixOfASampleRecordGivesTheDefaults) {
    for (const test::ConfigFile& file : test::SampleConfigFiles()) {
        if (file.group != ConfigGroups::Loc) continue;
        // Starts at length 0, so an empty record has to be refused as well.
        for (std::size_t length = 0; length < file.data.size(); ++length) {
            SCOPED_TRACE(testing::Message() << "location " << file.file << " cut at " << length);
            bool refused = false;
            const Bytes prefix(file.data.begin(),
                               file.data.begin() + static_cast<std::ptrdiff_t>(length));
            const auto loc = DecodeLoc(prefix, false, refused);
            EXPECT_TRUE(refused);
            EXPECT_TRUE(loc->m_modelIds.empty());
            EXPECT_TRUE(loc->m_name.empty());
            EXPECT_TRUE(loc->m_recolourFrom.empty());
            EXPECT_TRUE(loc->m_transforms.empty());
            EXPECT_TRUE(loc->m_ambientSoundIds.empty());
            EXPECT_TRUE(loc->m_params.empty());
            EXPECT_EQ(loc->m_actions, (std::array<std::string, 5>{}));
            // These two defaults are not zero, so they tell an object holding the defaults from
            // one that was merely zeroed.
            EXPECT_EQ(loc->m_collisionType, 2);
            EXPECT_EQ(loc->m_contourGround, -1);
            // The id comes from the caller and not from the bytes, so it survives the refusal; 42
            // is the one passed by DecodeLoc, whatever the sample file's number is.
            EXPECT_EQ(loc->m_id, 42);
        }
    }
}

// The texts are UTF-8, but two characters match when their lower-case forms in code page 1252
// match, so letters outside ASCII count too.
TEST(EqualsIgnoreCaseCp1252, ComparesAsTheCodePageLowerCases) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // The pair U+00D7 and U+00F7 lies 0x20 apart just like É and é, so folding by a plain offset
    // would wrongly join them. The row with "a" and "e" has three UTF-8 bytes on both sides, so
    // equal lengths alone must not be enough for a match.
    const Case cases[] = {
        {"HIDDEN", "hidden", true},
        {"Hidden", "Hidden", true},
        {"\u00c9t\u00e9", "\u00e9T\u00c9", true},  // É and é
        {"\u00d7", "\u00f7", false},               // × and ÷ stay apart
        {"\u0160", "\u0161", true},                // Š, š (8A, 9A)
        {"\u0152", "\u0153", true},                // Œ, œ (8C, 9C)
        {"\u017d", "\u017e", true},                // Ž, ž (8E, 9E)
        {"\u0178", "\u00ff", true},                // Ÿ, ÿ (9F, FF)
        {"\u00c9", "e", false},                    // different UTF-8 lengths
        {"\u00c9a", "e\u00e1", false},
        {"a\u20ac", "A\u20ac", true},  // € in both
        {"", "", true},
        {"Hidden ", "Hidden", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(equalsIgnoreCaseCp1252(c.a, c.b), c.equal);
        // The comparison has to be symmetric, so each pair is also tried the other way round.
        EXPECT_EQ(equalsIgnoreCaseCp1252(c.b, c.a), c.equal);
    }
}

// Opcodes 30 to 34 fill action slots 0 to 4. Only the whole word counts, so "Hidden!" stays, while
// slot 3 is empty simply because opcode 33 isn't written.
TEST(LocType, ActionsEqualToHiddenInAnyCaseAreEmpty) {
    ConfigRecordWriter out;
    out.opcode(30).text("HIDDEN").opcode(31).text("hIdDeN").opcode(32).text("Hidden!");
    out.opcode(34).text("Open");
    bool refused = true;
    const auto loc = DecodeLoc(out.finish(), false, refused);
    ASSERT_FALSE(refused);
    EXPECT_EQ(loc->m_actions, (std::array<std::string, 5>{"", "", "Hidden!", "", "Open"}));
}

// The records go through the encoder and the full decode, so the checks see the fields after
// post-processing. Interactive is derived as 1 when there are models without shapes, when the
// first shape is 10, or when an action is present; a value written in the record wins over the
// derivation.
TEST(LocType, PostProcessingDerivesInteractiveAndTheTagBit) {
    struct Case {
        const char* name;
        test::LocTypeRecord record;
        std::int32_t interactive;
        std::int32_t tagBit;
        std::int32_t collisionType;
        bool blocksProjectiles;
    };
    test::LocTypeRecord unshaped;
    unshaped.unshapedModels = {{1}};
    test::LocTypeRecord centre;
    centre.models = {{1, 10}, {2, 0}};
    test::LocTypeRecord wall;
    // Shape 10 is present but second. Only the first shape counts, so this location derives 0,
    // while the one above, with the same shapes swapped, derives 1.
    wall.models = {{1, 0}, {2, 10}};
    test::LocTypeRecord wallWithAction = wall;
    // Uses slot 3 rather than slot 0, so a derivation that looked at the first action alone would
    // fail.
    wallWithAction.actions[3] = "Search";
    test::LocTypeRecord explicitZero = unshaped;
    // Models without shapes would derive 1, so a final 0 can only be the written value.
    explicitZero.interactive = 0;
    test::LocTypeRecord actionOnly;
    actionOnly.actions[0] = "Look";
    test::LocTypeRecord passable;
    passable.noCollision = true;
    test::LocTypeRecord nonSolid;
    // Ends with collision 0 like the passable location, yet its tag bit is 1. The tag bit
    // therefore has to be derived before the non-solid flag clears the collision; in the other
    // order it would come out as 0.
    nonSolid.nonSolid = true;
    test::LocTypeRecord nonSolidTagged = nonSolid;
    // Here the derivation would give 1, so the 0 shows that a tag bit in the record is left alone.
    nonSolidTagged.tagBit = 0;
    const Case cases[] = {
        {"no models", {}, 0, 1, 2, true},
        {"models without shapes", unshaped, 1, 1, 2, true},
        {"first shape 10", centre, 1, 1, 2, true},
        {"first shape 0", wall, 0, 1, 2, true},
        {"first shape 0 with an action", wallWithAction, 1, 1, 2, true},
        {"an action alone", actionOnly, 1, 1, 2, true},
        {"explicit 0 kept", explicitZero, 0, 1, 2, true},
        {"no collision", passable, 0, 0, 0, false},
        {"non-solid: tag from the decoded collision", nonSolid, 0, 1, 0, false},
        {"non-solid with its tag bit", nonSolidTagged, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = true;
        const auto loc = DecodeLoc(test::EncodeLocType(c.record), false, refused);
        ASSERT_FALSE(refused);
        EXPECT_EQ(loc->m_interactive, c.interactive);
        EXPECT_EQ(loc->m_tagBit, c.tagBit);
        EXPECT_EQ(loc->m_collisionType, c.collisionType);
        EXPECT_EQ(loc->m_blocksProjectiles, c.blocksProjectiles);
    }
}

// Locations 1 and 2 with and without sound, 10 and 11 as targets, the
// multi-locations 100 (varp 5, no default), 101 (varbit 0, default 11),
// 102 (varp 5000 outside the varps) and 103 (a sound through its target).
class MultiLocTest : public testing::Test {
protected:
    // Static because the constructor calls it to initialise m_config, before the fixture has any
    // members to work with.
    static std::vector<test::ConfigFile> Files() {
        std::map<std::int32_t, test::LocTypeRecord> locs;
        locs[1].ambientSound = test::LocTypeRecord::AmbientSound{4, 2};
        locs[2].name = "Quiet";
        locs[10].name = "Ten";
        locs[11].name = "Eleven";
        locs[12].ambientSounds = test::LocTypeRecord::AmbientSounds{0, 0, 1, {9}};
        // 0xFFFF marks an unused variable, so varp 5 alone selects. The list holds a 0xFFFF of its
        // own, and the missing default adds another -1 at the end.
        locs[100].transforms = test::TransformList{0xFFFF, 5, std::nullopt, {10, 11, 0xFFFF}};
        locs[100].ambientSound = test::LocTypeRecord::AmbientSound{4, 2};
        // The reverse of 100: no varp, only varbit 0, with a real default in last place. Values
        // past the two listed targets therefore give 11 and not an empty result.
        locs[101].transforms = test::TransformList{0, 0xFFFF, std::uint16_t{11}, {10, 2}};
        locs[102].transforms = test::TransformList{0xFFFF, 5000, std::nullopt, {10, 11}};
        locs[103].transforms = test::TransformList{0xFFFF, 5, std::nullopt, {0xFFFF, 2, 12}};
        std::vector<test::ConfigFile> files;
        for (const auto& [id, record] : locs)
            files.push_back({ConfigGroups::Loc, id, test::EncodeLocType(record)});
        // Varbit 0 covers bits 0 to 3 of varp 1, so it yields values from 0 to 15.
        files.push_back(
            {ConfigGroups::VarBit, 0, test::EncodeVarBit({test::VarBitRecord::Range{1, 0, 3}})});
        return files;
    }

    // The archive has to exist before the scope that refers to it, and the getter's archive
    // pointer is set last, once both are in place.
    MultiLocTest() : m_config(Files()), m_scope(m_config.archive()) {
        setLocTypeArchives(&m_config.archive(), nullptr, false);
    }
    // The body runs before the members are destroyed, so the global archive pointer is gone before
    // m_config is. The varps are global as well and would otherwise carry values into the next
    // test.
    ~MultiLocTest() override {
        setLocTypeArchives(nullptr, nullptr, false);
        varps().fill(0);
    }

    // Null becomes -2, because -1 already stands for "no target" in the transform lists and could
    // hide a mix-up between the two.
    static std::int32_t IdOf(const std::shared_ptr<const LocType>& loc) {
        return loc ? loc->m_id : -2;
    }

    // Must stay declared before m_scope: members are built in this order and destroyed in reverse,
    // so the scope is released while its archive still exists.
    test::InMemoryConfigArchive m_config;
    configtest::ScopedConfigArchive m_scope;
};

TEST_F(MultiLocTest, TheVariableSelectsATargetOrTheDefault) {
    struct Case {
        std::int32_t loc;
        std::int32_t value;  // of varp 5, or of varbit 0 (varp 1 bits 0..3)
        std::int32_t multi;  // id of getMultiLoc, -2 empty
        std::int32_t resolved;
    };
    const Case cases[] = {
        // 100: targets 10, 11, -1, then the default -1; n = 4.
        {100, -1, -2, 100},
        {100, 0, 10, 10},
        {100, 1, 11, 11},
        {100, 2, -2, 100},  // n - 2: listed -1
        {100, 3, -2, 100},  // n - 1: the default
        {100, 1000, -2, 100},
        // 101: targets 10, 2, then the default 11.
        {101, 0, 10, 10},
        {101, 1, 2, 2},
        {101, 2, 11, 11},
        {101, 15, 11, 11},
        // 102: varp 5000 reads 0 whatever varp 5 holds.
        {102, 1, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "location " << c.loc << " value " << c.value);
        // Clears what the previous row wrote, so a row depends on its own value alone.
        varps().fill(0);
        writeVarp(5, c.value);
        // Only location 101 reads this varp, through the four bits of varbit 0. Value 15 sets all
        // four and still lands on the default, since just 0 and 1 have listed targets.
        varps()[1] = c.value & 0xF;
        const auto loc = getLocType(c.loc);
        // The two calls differ only when there is no target: getMultiLoc returns null, while
        // resolveMultiLoc falls back to the location itself, so its callers always have something
        // to use.
        EXPECT_EQ(IdOf(loc->getMultiLoc()), c.multi);
        EXPECT_EQ(IdOf(loc->resolveMultiLoc()), c.resolved);
    }
}

// The index is passed in, so varp 5 plays no part. A listed -1 and a negative index both end in
// the location itself.
TEST_F(MultiLocTest, ExplicitIndexesAndLocationsWithoutTransforms) {
    const auto multi = getLocType(100);
    EXPECT_EQ(IdOf(multi->resolveMultiLocAt(1)), 11);
    EXPECT_EQ(IdOf(multi->resolveMultiLocAt(2)), 100);
    EXPECT_EQ(IdOf(multi->resolveMultiLocAt(-5)), 100);
    // No transforms: no target, the location itself.
    const auto plain = getLocType(10);
    EXPECT_EQ(plain->getMultiLoc(), nullptr);
    // Compares pointers: the very same shared object comes back, not a copy with equal contents.
    EXPECT_EQ(plain->resolveMultiLoc(), plain);
    EXPECT_EQ(plain->resolveMultiLocAt(0), plain);
}

// Clearing the cache drops only the cache's own reference. A caller that still holds the result
// can go on reading it, here target 11, chosen by value 1.
TEST_F(MultiLocTest, TheResolvedLocationOutlivesTheCache) {
    writeVarp(5, 1);
    const auto target = getLocType(100)->resolveMultiLoc();
    locTypeStore().cache().clear();
    EXPECT_EQ(target->m_name, "Eleven");
    // A later lookup builds a new object with the same contents.
    const auto again = getLocType(100)->resolveMultiLoc();
    // The first object is still held at this point, so the new one can't have taken over its
    // address and the pointer comparison is reliable.
    EXPECT_NE(again, target);
    EXPECT_EQ(again->m_name, target->m_name);
}

// For a multi-location the question goes to its listed targets, whatever the variable says.
// Nothing here sets varp 5, and value 0 would select the -1 of location 103, yet the sound of its
// third target is found.
TEST_F(MultiLocTest, AmbientSoundsAreThoseOfTheTargets) {
    EXPECT_TRUE(getLocType(1)->hasAmbientSound());
    EXPECT_FALSE(getLocType(2)->hasAmbientSound());
    EXPECT_TRUE(getLocType(12)->hasAmbientSound());
    // 100 has a sound of its own, but its targets (10, 11) have none.
    EXPECT_FALSE(getLocType(100)->hasAmbientSound());
    // 103's target 12 has the list of sounds; -1 is passed over.
    EXPECT_TRUE(getLocType(103)->hasAmbientSound());
}

TEST(LocType, TheGetterReadsGroupSixAndKeepsTheIdOfAMissingFile) {
    test::InMemoryConfigArchive config(test::SampleConfigFiles());
    setLocTypeArchives(&config.archive(), nullptr, false);
    const auto wall = getLocType(0);
    EXPECT_EQ(wall->m_name, "Wall");
    EXPECT_EQ(wall->m_collisionType, 1);
    // The same pointer comes back, so the second lookup was answered from the cache and not by a
    // new decode.
    EXPECT_EQ(getLocType(0), wall);
    const auto tree = getLocType(2);
    EXPECT_EQ(tree->m_actions[0], "Chop down");
    EXPECT_EQ(tree->m_actions[1], "");
    EXPECT_EQ(tree->m_sizeX, 2);
    const auto marker = getLocType(12);
    EXPECT_EQ(marker->getIntParam(0, -1), 25);
    EXPECT_EQ(marker->getStringParam(1, "none"), "marker");
    // Parameter 7 isn't in the record, so the caller's fallback comes back.
    EXPECT_EQ(marker->getIntParam(7, -1), -1);
    EXPECT_EQ(marker->m_mapElementId, test::SampleWaymarkElement);
    EXPECT_FALSE(marker->m_animationStartFlag);
    EXPECT_EQ(marker->m_tagBit, 0);
    // An id without a file gives an object with the defaults rather than null, so callers can use
    // the result without a null check.
    const auto missing = getLocType(13);
    EXPECT_EQ(missing->m_id, 13);
    EXPECT_TRUE(missing->m_modelIds.empty());
    EXPECT_EQ(missing->m_interactive, 0);
    // The archive is a local variable, so the global pointer has to be cleared before it goes out
    // of scope.
    setLocTypeArchives(nullptr, nullptr, false);
}

TEST(LocRef, SharesItsDefinition) {
    // A weak pointer observes the definition without keeping it alive, so its expiry shows exactly
    // when the last owner has let go.
    std::weak_ptr<const LocType> watched;
    LocRef placed;
    EXPECT_TRUE(placed.empty());
    EXPECT_EQ(placed.m_layer, LocRef::NoLayer);
    {
        bool refused = false;
        std::shared_ptr<const LocType> loc = Decode<LocType>({2, 'x', 0, 0}, refused, 5);
        watched = loc;
        placed = LocRef(1, 20, 30, 3, 2, loc);
    }
    // The block above has ended and its local pointer with it, so the reference is what keeps the
    // definition alive.
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(placed.m_type->m_name, "x");
    EXPECT_EQ(placed.m_rotation, 3);
    // Assigning an empty reference releases that last share, and the definition is destroyed at
    // once.
    placed = LocRef();
    EXPECT_TRUE(watched.expired());
}

TEST_F(MultiLocTest, AReferenceFromASceneTagReadsItsFields) {
    // Bits 0-6 x, 7-13 z, 14-15 level, 20-51 id, 52-53 layer.
    const auto tag = [](std::uint64_t x, std::uint64_t z, std::uint64_t level, std::uint64_t id,
                        std::uint64_t layer) {
        // The parts are combined without masking, so arguments must fit their fields. For x 50, z
        // 60 and level 2, the low bits are 50 + 7680 + 32768 = 40498. The 64-bit parameters
        // matter, because the layer is shifted by 52.
        return x | z << 7 | level << 14 | id << 20 | layer << 52;
    };
    struct Case {
        const char* name;
        std::uint64_t tag;
        std::uint8_t level, x, z, layer;
        std::int32_t location;
    };
    // The second row fills x, z, level and layer to their limits, so a mask one bit short would
    // show. In the last row, id 0x8000000B read as a signed 32-bit number is 0x8000000B -
    // 0x100000000 = -0x7FFFFFF5.
    const Case cases[] = {
        {"plane 2 at (50, 60), layer 2", tag(50, 60, 2, 11, 2), 2, 50, 60, 2, 11},
        {"the largest fields", tag(127, 127, 3, 10, 3), 3, 127, 127, 3, 10},
        // Kind and interactable bits sit between the level and the id.
        {"kind bits ignored", tag(1, 2, 0, 10, 0) | 2u << 16 | 1u << 19, 0, 1, 2, 0, 10},
        // An id with no record is built from the defaults under that id.
        {"an id above 2^31 is a negative id", tag(5, 6, 1, 0x8000000Bu, 1), 1, 5, 6, 1,
         -0x7FFFFFF5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LocRef ref = LocRef::fromTag(c.tag);
        EXPECT_EQ(ref.m_plane, c.level);
        EXPECT_EQ(ref.m_x, c.x);
        // The tag's z ends up in m_y, the second coordinate of the reference.
        EXPECT_EQ(ref.m_y, c.z);
        // A tag carries no rotation, so the field is 0 for these references.
        EXPECT_EQ(ref.m_rotation, 0);
        EXPECT_EQ(ref.m_layer, c.layer);
        // The reference holds the definition and not the bare id, so fromTag has to look the
        // location up; this is why the test needs the fixture's archive.
        EXPECT_EQ(IdOf(ref.m_type), c.location);
    }
    EXPECT_EQ(LocRef().m_layer, LocRef::NoLayer);
    EXPECT_TRUE(LocRef().empty());
}

}  // namespace
}  // namespace mrth::tarnwick
