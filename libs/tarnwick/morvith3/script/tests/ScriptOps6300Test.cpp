// Ops 6500-6530 through assembled scripts: the world list, typed
// parameters, text input, haptics and the host constants.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "httpserver/worldlist/WorldListBody.h"
#include "platform/AppContext.h"
#include "tarnwick/morvith3/config/DefCache.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/ParamType.h"
#include "tarnwick/morvith3/config/StructType.h"
#include "tarnwick/morvith3/login/WorldList.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/script/ScriptOps6300.h"

namespace mrth::tarnwick {
namespace {

// Supplies the client state the 65xx ops ask for and records what they send, so a test can compare
// both the stacks and the calls made on the host.
class WorldOpsHost final : public test::RecordingScriptHost {
public:
    WorldList* worldList() override { return list; }
    // True on the second call only, so three polls in a row give false, true, false. That shows
    // the op passes on each answer and keeps none from an earlier poll.
    bool pollWorldList() override { return ++polls == 2; }
    void setFollowerFirst(bool first) override { followerFirst.push_back(first); }
    AppContext* appContext() override { return context; }
    std::int32_t clientKindCode() const override { return kind; }
    void requestHaptic(std::int32_t value) override { haptics.push_back(value); }

    WorldList* list = nullptr;
    AppContext* context = nullptr;
    std::int32_t polls = 0;
    std::int32_t kind = 0;
    // One entry per call, in call order, so a test sees both the converted value and how often the
    // op ran.
    std::vector<bool> followerFirst;
    std::vector<std::int32_t> haptics;
};

// Gives each test a VM with the ops installed, a three-world list and an app context. State such
// as the list's order and position carries over between runText calls within one test.
class ScriptOps6300Test : public ::testing::Test {
protected:
    ScriptOps6300Test() : vm(loader, host), context(steam) {
        ScriptOps6300::install(vm);
        // The world ops push the id, the second, fifth and sixth fields as ints, then the fourth
        // and third fields as strings. World 301 therefore reads as 301, 1, 200, -1 and "Trade",
        // "a.worlds.test".
        std::vector<test::WorldListRecord> worlds(3);
        worlds[0] = {301, 1, "a.worlds.test", "Trade", 200, -1};
        worlds[1] = {302, 4, "b.worlds.test", "-", 3, 12};
        worlds[2] = {303, 0, "c.worlds.test", "Quests", 0, 7};
        // The list is filled through its own body decoder. The check is an EXPECT because gtest's
        // fatal ASSERT macros return from the function, which a constructor doesn't allow.
        EXPECT_TRUE(list.applyBody(test::EncodeWorldList(worlds)));
        host.list = &list;
        host.context = &context;
    }

    // Assembles the text, decodes the bytes into a script, caches it under key 1000 and fires an
    // event naming that key. Each run uses the same key, so a later run depends on its script
    // replacing the earlier one.
    void runText(std::string_view text) {
        const std::vector<std::uint8_t> file = test::AssembleScriptOrDie(text);
        std::string error;
        std::shared_ptr<ClientScript> script = ClientScript::decode(file, error);
        // A fatal check here leaves only this helper. The calling test goes on and would then look
        // at the stacks of the run before.
        ASSERT_TRUE(script) << error;
        script->key = 1000;
        loader.cache().put(1000, std::move(script));
        ScriptEvent event;
        // The first event argument is the id of the script to run and must match the key used for
        // the cache.
        event.args.emplace_back(1000);
        vm.runScriptEvent(event);
    }
    // Only the first intStackSize entries are live, and entries past that count may be left from
    // earlier work. The result runs from the bottom of the stack to the top.
    std::vector<std::int32_t> ints() const {
        return {vm.intStack.begin(), vm.intStack.begin() + vm.intStackSize};
    }
    std::vector<std::string> strings() const {
        return {vm.stringStack.begin(), vm.stringStack.begin() + vm.stringStackSize};
    }

    // Members are built in the order they are declared. The VM takes the loader and the host, and
    // the context takes the Steam slot, so those three have to stand before their users.
    WorldOpsHost host;
    ScriptLoader loader;
    ScriptVM vm;
    SteamBridgeSlot steam;
    AppContext context;
    WorldList list;
};

// The id of -1 is what marks a missing world. Zeros alone would not do, since world 303 really has
// 0 in two of its fields.
const std::vector<std::int32_t> NoWorldInts = {-1, 0, 0, 0};
const std::vector<std::string> NoWorldStrings = {"", ""};

TEST_F(ScriptOps6300Test, WorldLookupsGiveSixValuesOrTheNoWorldValues) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::int32_t> ints;
        std::vector<std::string> strings;
    };
    // Covers the first world, a lookup by id and a lookup by position. Positions count from 0, so
    // with three worlds 2 is the last valid one, while -1 and 3 fall just outside.
    const Case cases[] = {
        {"6501 first", "op 6501 0\nreturn", {301, 1, 200, -1}, {"Trade", "a.worlds.test"}},
        {"6506 by id", "push_int 302\nop 6506 0\nreturn", {302, 4, 3, 12}, {"-", "b.worlds.test"}},
        {"6506 missing id", "push_int 9\nop 6506 0\nreturn", NoWorldInts, NoWorldStrings},
        {"6511 position 2",
         "push_int 2\nop 6511 0\nreturn",
         {303, 0, 0, 7},
         {"Quests", "c.worlds.test"}},
        {"6511 position -1", "push_int -1\nop 6511 0\nreturn", NoWorldInts, NoWorldStrings},
        {"6511 position = count", "push_int 3\nop 6511 0\nreturn", NoWorldInts, NoWorldStrings},
    };
    // All cases share one VM, and the exact comparison of both stacks also shows that nothing is
    // left over from the previous run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runText(c.script);
        EXPECT_EQ(vm.status.Code(), 0) << vm.status.Message();
        EXPECT_EQ(ints(), c.ints);
        EXPECT_EQ(strings(), c.strings);
    }
    // Without a list every lookup gives the no-world values.
    host.list = nullptr;
    runText("op 6501 0\nreturn");
    EXPECT_EQ(ints(), NoWorldInts);
}

// Op 6501 goes to the first world and 6502 to the next. The position outlives a script run, which
// the second script relies on.
TEST_F(ScriptOps6300Test, NextPastTheEndUntilFirstRewinds) {
    runText(R"(op 6501 0
op 6502 0
op 6502 0
op 6502 0
op 6502 0
return)");
    // Five lookups push four ints each, so the id of lookup n sits at index 4 * n. The fourth and
    // fifth find no world and still push a full set of four.
    ASSERT_EQ(vm.intStackSize, 20);
    EXPECT_EQ(vm.intStack[0], 301);
    EXPECT_EQ(vm.intStack[4], 302);
    EXPECT_EQ(vm.intStack[8], 303);
    EXPECT_EQ(vm.intStack[12], -1);
    EXPECT_EQ(vm.intStack[16], -1);
    runText("op 6502 0\nop 6501 0\nreturn");
    // The new script starts where the last one stopped, past the end, so 6502 gives -1 until 6501
    // rewinds.
    EXPECT_EQ(vm.intStack[0], -1);
    EXPECT_EQ(vm.intStack[4], 301);
}

// Op 6507 takes four ints, of which the first is the sort key and the second its direction.
// Reading position 0 through 6511 afterwards shows which world the sort put in front.
TEST_F(ScriptOps6300Test, PollAndSortByKeys) {
    runText("op 6500 0\nop 6500 0\nop 6500 0\nreturn");
    // The host answers true to its second poll only, and the op turns the answers into 0 and 1.
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{0, 1, 0}));
    // Players, direction 2: ascending (only 1 is descending), offline last.
    runText(
        "push_int 1\npush_int 2\npush_int -1\npush_int 0\nop 6507 0\npush_int 0\nop 6511 "
        "0\nreturn");
    // The player counts are -1, 12 and 7. Ascending with the offline world last gives 303, 302,
    // 301.
    EXPECT_EQ(vm.intStack[0], 303);
    runText(
        "push_int 1\npush_int 1\npush_int -1\npush_int 0\nop 6507 0\npush_int 0\nop 6511 "
        "0\nreturn");
    // Descending on the same counts gives 12, then 7, so 302 leads. The sort pushes nothing, which
    // is why the id read by 6511 is at index 0.
    EXPECT_EQ(vm.intStack[0], 302);
    runText(
        "push_int 2\npush_int 1\npush_int -1\npush_int 0\nop 6507 0\npush_int 0\nop 6511 "
        "0\nreturn");
    EXPECT_EQ(vm.intStack[0], 301);  // location 200 first
}

// Parameter maps of four definition kinds, put straight into their caches.
template <typename T>
void PutWithParams(DefinitionStore<T>& store, std::int32_t id, std::int32_t intKey,
                   std::int32_t intValue, std::int32_t textKey, const std::string& text) {
    // Writes a parameter map by hand: a count byte, then for each entry a kind byte (0 for an int,
    // 1 for a string), a three-byte key and the value. That takes 13 bytes besides the string, so
    // the short texts used here fit in 64.
    Buffer bytes(64);
    bytes.writeByte(2);
    bytes.writeByte(0);
    bytes.writeMedium(intKey);
    bytes.writeInt(intValue);
    bytes.writeByte(1);
    bytes.writeMedium(textKey);
    bytes.writeString(text);
    // The length has to be taken from the position before the rewind. The other way round it would
    // be 0 and the decoder would have no data.
    bytes.setDataLength(bytes.position());
    bytes.setPosition(0);
    auto type = std::make_shared<T>();
    ASSERT_TRUE(type->m_params.decode(bytes));
    // The definition goes into the cache under its id's key, so the op finds it there without a
    // definition file being loaded.
    store.cache().insert(std::shared_ptr<const T>(std::move(type)), definitionKey(id));
}

// Parameter 61 is a string and 60 an int, and the parameter's type decides which stack the op
// pushes to. Each has a default for definitions that carry no entry for it.
TEST_F(ScriptOps6300Test, TypedParametersWithAndWithoutEntries) {
    auto text = std::make_shared<ParamType>();
    text->m_type = ParamType::StringType;
    text->m_defaultString = "none";
    paramTypeStore().cache().insert(std::shared_ptr<const ParamType>(std::move(text)),
                                    definitionKey(61));
    auto number = std::make_shared<ParamType>();
    number->m_type = 'i';
    number->m_defaultInt = -5;
    paramTypeStore().cache().insert(std::shared_ptr<const ParamType>(std::move(number)),
                                    definitionKey(60));
    PutWithParams(npcTypeStore(), 7, 60, 11, 61, "npc");
    PutWithParams(locTypeStore(), 7, 60, 12, 61, "loc");
    PutWithParams(structTypeStore(), 7, 60, 14, 61, "struct");
    const struct {
        std::int32_t op;
        std::int32_t number;
        const char* text;
    } kinds[] = {{6513, 11, "npc"}, {6514, 12, "loc"}, {6516, 14, "struct"}};
    // Each script makes four lookups. Definition 7 has both entries; definition 8 was never put in
    // the cache and falls back to the defaults. For 6513 that leaves 11 and -5 on the int stack,
    // and "npc" and "none" on the string stack.
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.op);
        const std::string op = "op " + std::to_string(kind.op) + " 0\n";
        runText("push_int 7\npush_int 60\n" + op + "push_int 7\npush_int 61\n" + op +
                "push_int 8\npush_int 60\n" + op + "push_int 8\npush_int 61\n" + op + "return");
        EXPECT_EQ(vm.status.Code(), 0) << vm.status.Message();
        EXPECT_EQ(ints(), (std::vector<std::int32_t>{kind.number, -5}));
        EXPECT_EQ(strings(), (std::vector<std::string>{kind.text, "none"}));
    }
    // An object without a file: the defaults.
    runText("push_int 9\npush_int 60\nop 6515 0\npush_int 9\npush_int 61\nop 6515 0\nreturn");
    EXPECT_EQ(ints(), std::vector<std::int32_t>{-5});
    EXPECT_EQ(strings(), std::vector<std::string>{"none"});
    // The stores are reached through free functions and outlive the fixture. Without clearing
    // them, later tests in the same process would find these definitions.
    paramTypeStore().cache().clear();
    npcTypeStore().cache().clear();
    locTypeStore().cache().clear();
    structTypeStore().cache().clear();
}

// Follows an input from opening to giving it up, then checks which texts the numeric op 6523
// takes.
TEST_F(ScriptOps6300Test, TextInputs) {
    // 6520 consumes one string and one int and holds a kind-2 input.
    runText("push_int 4\npush_string \"hello\"\npush_int 9\nop 6520 0\nreturn");
    EXPECT_EQ(vm.status.Code(), 0);
    // The 4 pushed first must survive, which proves that 6520 pops just the 9 and the string above
    // it.
    EXPECT_EQ(ints(), std::vector<std::int32_t>{4});
    EXPECT_TRUE(strings().empty());
    ASSERT_NE(context.textInput(), nullptr);
    EXPECT_EQ(context.textInput()->kind(), 2);
    // 6521 gives the input up: marked closed and no longer held.
    const std::shared_ptr<TextInputRequest> input = context.pendingTextInput().shared();
    runText("op 6521 0\nreturn");
    EXPECT_EQ(context.textInput(), nullptr);
    EXPECT_EQ(input->state(), TextInputRequest::Closed);
    EXPECT_EQ(input.use_count(), 1);

    struct Case {
        const char* text;  // as the script source holds it (code page 1252)
        bool passes;
        const char* shown;  // the text as the script reads it
    };
    // Only the digits 0 to 9 count as numeric, so a sign, a space and a letter are refused, while
    // an empty text passes. Superscript two is one byte in the source and two bytes of UTF-8 in
    // the error message.
    const Case cases[] = {{"", true, ""},        {"0123456789", true, ""},
                          {"12a", false, "12a"}, {"-1", false, "-1"},
                          {"1 2", false, "1 2"}, {"\xB2", false, "\xC2\xB2"}};  // superscript two
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        runText(std::string("push_string \"") + c.text + "\"\npush_int 5\nop 6523 0\nreturn");
        ASSERT_NE(context.textInput(), nullptr);  // open either way
        EXPECT_EQ(context.textInput()->kind(), 1);
        if (c.passes) {
            EXPECT_EQ(vm.status.Code(), 0);
            EXPECT_TRUE(ints().empty());
        } else {
            // Refused input ends with code 1 and a message, which sets it apart from the code 2 of
            // an unknown opcode.
            EXPECT_EQ(vm.status.Code(), 1);
            EXPECT_EQ(vm.status.Message(),
                      std::string("Invalid input: ") + c.shown + ". Only numerical input is valid");
            EXPECT_EQ(ints(), std::vector<std::int32_t>{5});  // the int stays
        }
    }
}

TEST_F(ScriptOps6300Test, ConstantsFollowerHapticsAndUnknownOps) {
    runText("op 6518 0\nop 6519 0\nop 6524 0\nop 6525 0\nop 6526 0\nop 6527 0\nreturn");
    // Of these six values the last one comes from the host's kind code, still 0 here. The run
    // below shows it following the host.
    EXPECT_EQ(ints(), (std::vector<std::int32_t>{0, 4, 100, 0, 1, 0}));
    host.kind = 1;  // the Steam stand-in
    runText(
        "op 6527 0\npush_int 1\nop 6512 0\npush_int 2\nop 6512 0\npush_int 3\nop 6530 0\nreturn");
    EXPECT_EQ(ints(), std::vector<std::int32_t>{1});
    // Only 1 becomes true; the 2 becomes false. Ops 6512 and 6530 pop their arguments and push
    // nothing, so the int stack holds just the result of 6527.
    EXPECT_EQ(host.followerFirst, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.haptics, std::vector<std::int32_t>{3});
    // Numbers below, between and above the handled ops. Each must end with code 2, so an op added
    // at one of these numbers has to be taken out of this list.
    for (const std::int32_t op :
         {6300, 6400, 6499, 6503, 6505, 6508, 6510, 6517, 6528, 6529, 6531, 6599}) {
        SCOPED_TRACE(op);
        runText("op " + std::to_string(op) + " 0\nreturn");
        EXPECT_EQ(vm.status.Code(), 2);
    }
}

}  // namespace
}  // namespace mrth::tarnwick
