/*
 * Checks what the definition getters return and cache when a file is present, not listed, or in a
 * group that has not arrived, and what they do with damaged records. A table of type-erased
 * getters runs the same steps over many definition types, using an in-memory archive with one file
 * per group. A small local type then shows the build steps in isolation: set the id, decode
 * opcodes, fall back to defaults on refusal, post-process. Getters work through long-lived stores,
 * so an archive has to be installed before the first call and its scope must cover the calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ConfigRecords.h"
#include "cachebuilder/HitsplatRecords.h"
#include "cachebuilder/IdentKitRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SpotAnimRecord.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/config/ParamMap.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::CapturedLog;
using configtest::Decode;
using configtest::ScopedConfigArchive;

// One getter of the matrix, seen through type-erased pointers.
struct GetterCase {
    const char* name;
    std::int32_t group;
    std::function<std::shared_ptr<const void>(std::int32_t)> get;
    // Asks the store's cache directly, so the check does not itself build or insert an object.
    std::function<bool(std::int32_t)> cached;
    // True when the getter returns null for an id the index does not list. False means it builds a
    // default object and caches it.
    bool emptyWhenNotFound;
    // The same choice for a group that is still on its way.
    bool emptyWhenPending;
};

// Both function pointers share T, so a getter cannot be paired with the store of another type. The
// lambdas then hide T, which lets all cases sit in one vector.
template <class T>
GetterCase Case(const char* name, std::int32_t group, std::shared_ptr<const T> (*get)(std::int32_t),
                DefinitionStore<T>& (*store)(), bool emptyWhenNotFound, bool emptyWhenPending) {
    return {name,
            group,
            [get](std::int32_t id) { return std::shared_ptr<const void>(get(id)); },
            [store](std::int32_t id) { return store().cache().contains(definitionKey(id)); },
            emptyWhenNotFound,
            emptyWhenPending};
}

// The two flags are in the order not found, pending. Only the player variable is null in both
// situations. The two client variable kinds are null only while pending, and the others always
// give an object.
std::vector<GetterCase> Getters() {
    return {
        Case("variable bit", ConfigGroups::VarBit, &getVarBitType, &varBitTypeStore, false, false),
        Case("player variable", ConfigGroups::VarPlayer, &getVarPlayerType, &varPlayerTypeStore,
             true, true),
        Case("client variable", ConfigGroups::VarClient, &getVarClientType, &varClientTypeStore,
             false, true),
        Case("client string variable", ConfigGroups::VarClientString, &getVarClientStringType,
             &varClientStringTypeStore, false, true),
        Case("parameter", ConfigGroups::Param, &getParamType, &paramTypeStore, false, false),
        Case("identity kit", ConfigGroups::IdentKit, &getIdentKitType, &identKitTypeStore, false,
             false),
        Case("spot animation", ConfigGroups::SpotAnim, &getSpotAnimType, &spotAnimTypeStore, false,
             false),
        Case("hitsplat", ConfigGroups::Hitsplat, &getHitsplatType, &hitsplatTypeStore, false,
             false),
        Case("health bar", ConfigGroups::HealthBar, &getHealthBarType, &healthBarTypeStore, false,
             false),
    };
}

// File 0 of every group the getters read; nothing else.
std::vector<test::ConfigFile> OneFileEach() {
    test::ParamTypeRecord text;
    text.typeByte = 's';
    test::IdentKitRecord kit;
    kit.bodyPart = 4;
    test::SpotAnimRecord spot;
    spot.modelId = 5;
    test::HitsplatRecord hitsplat;
    hitsplat.duration = 6;
    test::HealthBarRecord bar;
    bar.width = 7;
    return {{ConfigGroups::Param, 0, test::EncodeParamType(text)},
            {ConfigGroups::VarBit, 0, test::EncodeVarBit({test::VarBitRecord::Range{3, 1, 2}})},
            {ConfigGroups::VarPlayer, 0, test::EncodeVarPlayer({7})},
            {ConfigGroups::VarClient, 0, test::EncodeVarClient({true})},
            {ConfigGroups::VarClientString, 0, test::EncodeVarClient({true})},
            {ConfigGroups::IdentKit, 0, test::EncodeIdentKit(kit)},
            {ConfigGroups::SpotAnim, 0, test::EncodeSpotAnim(spot)},
            {ConfigGroups::Hitsplat, 0, test::EncodeHitsplat(hitsplat)},
            {ConfigGroups::HealthBar, 0, test::EncodeHealthBar(bar)}};
}

// Ready and Pending both ask for a listed file; they differ in whether its group is held back.
enum class Answer { Ready, NotFound, Pending };

// Runs each getter against each answer. A null result must leave the cache untouched so that a
// later call can still succeed, and a non-null one must be kept.
TEST(DefinitionGetters, AnswerAndCacheByWhatTheArchiveSays) {
    constexpr std::int32_t Listed = 0;
    constexpr std::int32_t Unlisted = 9;
    for (const GetterCase& getter : Getters()) {
        for (const Answer answer : {Answer::Ready, Answer::NotFound, Answer::Pending}) {
            SCOPED_TRACE(std::string(getter.name) + " answer " +
                         std::to_string(static_cast<int>(answer)));
            test::InMemoryConfigArchive config(OneFileEach());
            // The pending round asks for the same id the ready round cached, yet some getters must
            // return null there. That works only if changing archives empties the stores' caches.
            ScopedConfigArchive scope(config.archive());
            // Held before the first call, since a getter that had already decoded the file would
            // answer from its cache.
            if (answer == Answer::Pending) config.hold(getter.group);
            const std::int32_t id = answer == Answer::NotFound ? Unlisted : Listed;
            const bool empty = (answer == Answer::NotFound && getter.emptyWhenNotFound) ||
                               (answer == Answer::Pending && getter.emptyWhenPending);

            const auto first = getter.get(id);
            EXPECT_EQ(first == nullptr, empty);
            EXPECT_EQ(getter.cached(id), !empty);
            const auto second = getter.get(id);
            if (empty) {
                EXPECT_EQ(second, nullptr);
            } else {
                // The first pointer is still held, so a rebuilt object could not have the same
                // address. Equality therefore proves a cache hit.
                EXPECT_EQ(second, first);  // the cached object
            }
        }
    }
}

// A null for a pending group is not remembered: two calls make two requests, and the first call
// after the release decodes the file.
TEST(DefinitionGetters, APendingGroupIsAskedForAgainUntilItArrives) {
    test::InMemoryConfigArchive config(OneFileEach());
    ScopedConfigArchive scope(config.archive());
    config.hold(ConfigGroups::VarPlayer);
    EXPECT_EQ(getVarPlayerType(0), nullptr);
    EXPECT_EQ(getVarPlayerType(0), nullptr);
    EXPECT_EQ(config.provider().requests.size(), 2u);

    // Nothing was cached meanwhile: once the group is there, it decodes.
    config.release(ConfigGroups::VarPlayer);
    const auto arrived = getVarPlayerType(0);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->m_clientCode, 7);
    EXPECT_EQ(getVarPlayerType(0), arrived);
    // A file the index does not list is asked for on every call, and not kept.
    EXPECT_EQ(getVarPlayerType(9), nullptr);
    EXPECT_FALSE(varPlayerTypeStore().cache().contains(definitionKey(9)));
}

// A parameter without a file gets a default object that is cached like a decoded one, and so can
// be evicted and built again.
TEST(DefinitionGetters, AMissingFileIsBuiltOnceAndAgainAfterEviction) {
    test::InMemoryConfigArchive config(OneFileEach());
    ScopedConfigArchive scope(config.archive());
    const auto first = getParamType(100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, ParamType());
    EXPECT_EQ(getParamType(100), first);
    // 64 other ids push it out of the 64-entry cache.
    for (std::int32_t id = 200; id < 264; ++id) (void)getParamType(id);
    EXPECT_FALSE(paramTypeStore().cache().contains(definitionKey(100)));
    const auto again = getParamType(100);
    // The old object is still owned here, so a different address shows a new build, while the next
    // line shows equal content.
    EXPECT_NE(again, first);
    EXPECT_EQ(*again, *first);
}

// Having no archive counts as not found, not as pending. The client variable shows the difference:
// it would be null while pending but is a default object here.
TEST(DefinitionGetters, WithoutAnArchiveEveryIdIsAMissingFile) {
    configtest::SetConfigArchive(nullptr);
    EXPECT_EQ(*getVarBitType(3), VarBitType());
    EXPECT_EQ(getVarPlayerType(3), nullptr);
    EXPECT_EQ(varpCount(), -1);
    ASSERT_NE(getVarClientType(3), nullptr);
    EXPECT_FALSE(getVarClientType(3)->m_persistent);
}

// A type of the shape every definition has, with an id, a parameter block
// and post-processing, to see the getter's steps on their own.
struct Sample {
    // Used in the log line for a refused record, which the last checks of the next test search
    // for.
    static constexpr const char* TypeName = "sample";
    // Starts at -1, so an id of 12 after decoding shows that setId was called.
    std::int32_t m_id = -1;
    std::int32_t m_value = 0;
    ParamMap m_params;
    // Shows that post-processing also runs when the record was refused.
    bool m_postProcessed = false;

    void setId(std::int32_t id) { m_id = id; }
    // Unknown opcodes return true without consuming anything, so they are not refused by
    // themselves. Only a parameter block that fails to decode returns false; a cut integer has to
    // be noticed through the buffer by the caller.
    bool decodeOpcode(int opcode, Buffer& buffer) {
        if (opcode == 1) m_value = buffer.readInt();
        if (opcode == 249) return m_params.decode(buffer);
        return true;
    }
    void postProcess() { m_postProcessed = true; }
};

// A refusal discards everything read so far. In the case without a closing 0 the value 42 has been
// read in full, yet the object ends up with 0, keeping only its id.
TEST(DefinitionGetters, ARefusedRecordGivesTheDefaultsWithTheIdAndIsLoggedOncePerType) {
    struct Case {
        const char* name;
        Bytes record;
        bool refused;
        std::int32_t value;
    };
    // Opcode 1 takes four bytes, opcode 249 a parameter block, and 0 ends the record. The empty
    // record is valid because it has that 0, whereas no bytes at all is a refusal.
    const Case cases[] = {
        {"whole", {1, 0, 0, 0, 42, 0}, false, 42},
        {"empty record", {0}, false, 0},
        {"no bytes", {}, true, 0},
        {"payload cut", {1, 0, 0}, true, 0},
        {"no closing 0", {1, 0, 0, 0, 42}, true, 0},
        {"unknown opcode, no 0", {1, 0, 0, 0, 42, 9}, true, 0},
        // 200 parameters cannot fit in the bytes left: refused before reading them.
        {"parameter count past the end", {249, 200, 0, 0, 0, 1, 0, 0}, true, 0},
        {"parameter cut", {249, 1, 0, 0, 0, 5, 0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = false;
        const auto object = Decode<Sample>(c.record, refused, 12);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(object->m_id, 12);
        EXPECT_EQ(object->m_value, c.value);
        EXPECT_TRUE(object->m_postProcessed);
        if (c.refused) {
            EXPECT_TRUE(object->m_params.empty());
        }
    }

    // Through a getter: two cut records, one log line; both cached as defaults.
    test::InMemoryConfigArchive config({{5, 1, {1, 0}}, {5, 2, {1}}, {5, 3, {1, 0, 0, 0, 7, 0}}});
    // A fresh store of its own for group 5, so its refusal count starts at zero and can be checked
    // exactly.
    DefinitionStore<Sample> store(5, 64, 61);
    store.setArchive(&config.archive());
    const auto log = CapturedLog::Attach();
    const auto cut = store.get(1);
    const auto alsoCut = store.get(2);
    const auto whole = store.get(3);
    CapturedLog::Detach(log);
    EXPECT_EQ(cut->m_id, 1);
    EXPECT_EQ(cut->m_value, 0);
    EXPECT_EQ(alsoCut->m_value, 0);
    EXPECT_EQ(whole->m_value, 7);
    // The defaults from a refused record are cached too, so asking again neither decodes nor
    // counts a second refusal.
    EXPECT_EQ(store.get(1), cut);
    EXPECT_EQ(store.refusedRecords(), 2u);
    EXPECT_EQ(log->Count("sample 1 of group 5"), 1u);
    // Together with the line above, this shows that the second refused record left no line of its
    // own.
    EXPECT_EQ(log->Count("sample"), 1u);
}

// Each record type by its group, decoded as the getter does.
template <class T>
void ExpectPrefixesGiveTheDefaults(const test::ConfigFile& file) {
    // Starts at length 0 and stops one byte short of the whole. Every such prefix lacks at least
    // the closing 0, so each must be refused.
    for (std::size_t length = 0; length < file.data.size(); ++length) {
        SCOPED_TRACE(length);
        bool refused = false;
        const Bytes prefix(file.data.begin(),
                           file.data.begin() + static_cast<std::ptrdiff_t>(length));
        const auto object = Decode<T>(prefix, refused);
        EXPECT_TRUE(refused);
        // A null record builds the defaults to compare with. The call is given the same flag,
        // which is why the flag is checked beforehand.
        EXPECT_EQ(*object, *buildDefinition<T>(0, nullptr, refused));
    }
    // Set to true again so that only a successful decode of the whole file can clear it.
    bool refused = true;
    (void)Decode<T>(file.data, refused);
    EXPECT_FALSE(refused);
}

TEST(DefinitionGetters, EveryPrefixOfEveryBuilderRecordGivesTheDefaults) {
    std::size_t checked = 0;
    for (const test::ConfigFile& file : test::SampleConfigFiles()) {
        SCOPED_TRACE(testing::Message() << "group " << file.group << " file " << file.file);
        switch (file.group) {
            case ConfigGroups::Param:
                ExpectPrefixesGiveTheDefaults<ParamType>(file);
                break;
            case ConfigGroups::VarBit:
                ExpectPrefixesGiveTheDefaults<VarBitType>(file);
                break;
            case ConfigGroups::VarPlayer:
                ExpectPrefixesGiveTheDefaults<VarPlayerType>(file);
                break;
            case ConfigGroups::VarClient:
                ExpectPrefixesGiveTheDefaults<VarClientType>(file);
                break;
            case ConfigGroups::VarClientString:
                ExpectPrefixesGiveTheDefaults<VarClientStringType>(file);
                break;
            default:
                // Skips the rest of the loop body, so groups without a case here are not counted
                // as checked.
                continue;
        }
        ++checked;
    }
    // Fails if the samples hold none of the listed groups, when the loop would otherwise prove
    // nothing.
    EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
