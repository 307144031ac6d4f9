// Sound requests, preferences by id, the game-state queries, enum lookups,
// the key tables and the platform pass-through.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ScriptGameOpsTestSupport.h"
#include "platform/PlatformServices.h"
#include "tarnwick/morvith3/config/DefinitionStore.h"
#include "tarnwick/morvith3/config/EnumType.h"

namespace mrth::tarnwick {
namespace {

using test::IntsThenOp;
using test::PushText;

// One row holds the script, the two stacks expected after it, bottom first, and the expected
// status code. Trailing members may be left out: a row with only ints expects no strings and
// status 0.
struct GameOpCase {
    std::string script;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings = {};
    std::int32_t code = 0;
};

void RunGameOpCases(const std::vector<GameOpCase>& cases,
                    const std::function<void(test::FakeScriptGameServices&)>& setup = {}) {
    for (const GameOpCase& c : cases) {
        SCOPED_TRACE(c.script);
        // A fresh rig for each case keeps stacks, calls and preferences of one row out of the
        // next.
        test::GameOpsRig rig;
        // An empty std::function tests false, so cases without a setup run on the fake's initial
        // values. The setup has to come before the script, which reads those fields as it runs.
        if (setup) setup(rig.game());
        rig.runText(c.script);
        EXPECT_EQ(rig.vm.status.Code(), c.code) << rig.vm.status.Message();
        EXPECT_EQ(rig.ints(), c.ints);
        EXPECT_EQ(rig.strings(), c.strings);
    }
}

TEST(ScriptSoundOps, RequestsReachTheAudioAndTheJingleDropsItsSecondValue) {
    // Op 3202 is given 44 and 55, and the call shows only 44. The empty int stack at the end
    // proves that 55 was still taken off, and that 3211, which records no call, leaves nothing
    // behind.
    test::GameOpsRig rig;
    rig.runText(IntsThenOp({12, 2, 30}, 3200) + "\n" + IntsThenOp({-1}, 3201) + "\n" +
                IntsThenOp({44, 55}, 3202) + "\nop 3211 0");
    ASSERT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.game().calls,
              (std::vector<std::string>{"sound 12 2 30", "song -1", "jingle 44"}));
    EXPECT_TRUE(rig.ints().empty());
}

TEST(ScriptPreferenceOps, VolumesAndPreferencesById) {
    // Rows pair a write with reads of the same id. In the second row 3209 stores 900 under id 10,
    // 3210 and 3214 both read 900, then 3213 stores 2 and 3215 reads 2. The presence row shows the
    // split: 3216 finds 6 but not 7, 3218 finds 7 but not 6. In the last two rows the closing
    // push_int 1 is a probe: the failing read leaves its 0, and a 1 on top would show that the run
    // had gone on.
    RunGameOpCases({
        // 3203-3208: the three volumes of the game set.
        {IntsThenOp({60}, 3203) + "\nop 3204 0\n" + IntsThenOp({61}, 3205) + "\nop 3206 0\n" +
             IntsThenOp({62}, 3207) + "\nop 3208 0",
         {60, 61, 62}},
        // Id 10 is in both sets: 3210 and 3214 read the client's window
        // width, 3215 the game's time-stamp mode.
        {IntsThenOp({10, 900}, 3209) + "\n" + IntsThenOp({10}, 3210) + "\n" +
             IntsThenOp({10}, 3214) + "\n" + IntsThenOp({10, 2}, 3213) + "\n" +
             IntsThenOp({10}, 3215),
         {900, 900, 2}},
        {IntsThenOp({6, 30}, 3212) + "\n" + IntsThenOp({6}, 3210), {30}},
        // Present or not, by set.
        {IntsThenOp({6}, 3216) + "\n" + IntsThenOp({7}, 3216) + "\n" + IntsThenOp({7}, 3218) +
             "\n" + IntsThenOp({6}, 3218),
         {1, 0, 1, 0}},
        // Ranges, and -1, -1 for an absent id.
        {IntsThenOp({6}, 3217) + "\n" + IntsThenOp({7}, 3217) + "\n" + IntsThenOp({7}, 3219) +
             "\n" + IntsThenOp({99}, 3219),
         {0, 100, -1, -1, 0, 100, -1, -1}},
        // Absent ids in one set: nothing set, 0 read.
        {IntsThenOp({7, 5}, 3212) + "\n" + IntsThenOp({7}, 3214) + "\n" + IntsThenOp({99}, 3215),
         {0, 0}},
        // Unknown to both sets: the run stops with code 1 after the op.
        {IntsThenOp({99, 5}, 3209) + "\npush_int 1", {}, {}, 1},
        {IntsThenOp({99}, 3210) + "\npush_int 1", {0}, {}, 1},
    });
}

TEST(ScriptGameStateOps, InventoriesAndTheirSecondSet) {
    // Op 3301 answers with the object in a slot and 3302 with its count, so slot 1 gives 995 and
    // 50. Op 3303 adds up all slots holding the object: 20 + 50 = 70.
    RunGameOpCases(
        {
            {IntsThenOp({93, 1}, 3301) + "\n" + IntsThenOp({93, 1}, 3302), {995, 50}},
            // Absent inventory, slot outside, negative slot.
            {IntsThenOp({94, 0}, 3301) + "\n" + IntsThenOp({94, 0}, 3302), {-1, 0}},
            {IntsThenOp({93, 3}, 3301) + "\n" + IntsThenOp({93, 3}, 3302), {-1, 0}},
            {IntsThenOp({93, -1}, 3301) + "\n" + IntsThenOp({93, -1}, 3302), {-1, 0}},
            {IntsThenOp({93, 995}, 3303), {70}},
            // Object -1 totals 0 even though empty slots hold -1.
            {IntsThenOp({93, -1}, 3303), {0}},
            {IntsThenOp({94, 995}, 3303), {0}},
            // The +32768 set.
            {IntsThenOp({93, 0}, 3313) + "\n" + IntsThenOp({93, 0}, 3314) + "\n" +
                 IntsThenOp({93, 4151}, 3315),
             {4151, 1, 1}},
        },
        [](test::FakeScriptGameServices& game) {
            game.inventory.setInventorySlot(93, 0, 995, 20);
            game.inventory.setInventorySlot(93, 1, 995, 50);
            // A slot written as empty gives the total for object -1 a slot that matches and must
            // not count; it also makes slot 3 the first one outside.
            game.inventory.setInventorySlot(93, 2, -1, 0);
            // Ops 3313 to 3315 are called with 93 and must reach this inventory, stored under 93 +
            // 32768 = 32861. It holds a different object from inventory 93, so a missing offset
            // would show.
            game.inventory.setInventorySlot(93 + 32768, 0, 4151, 1);
        });
}

TEST(ScriptGameStateOps, ScalarsSkillsAndIdleTime) {
    // Each row gets a run energy of 9999, so 3321 gives 99, the fraction dropped, while 3331 gives
    // 9999. In the skill rows 24 in the second table reads 1 * 1000 + 24 = 1024. For 25 and -1 the
    // fake would answer 25 and 1999, so the zeros come from the op's own range check. Op 3329
    // pushes nothing, which leaves the single 300000 from 3328.
    RunGameOpCases(
        {
            {"op 3300 0\nop 3312 0\nop 3317 0\nop 3318 0\nop 3322 0\nop 3323 0\nop 3324 0\n"
             "op 3326 0\nop 3327 0",
             {777, 1, 90, 42, -12, 1, 3, 11, 22}},
            // Energy in hundredths and raw.
            {"op 3321 0\nop 3331 0", {99, 9999}},
            // Rights above 1 only.
            {"op 3316 0", {0}},
            // Skills: the three tables; outside 0..24 reads 0.
            {IntsThenOp({0}, 3305) + "\n" + IntsThenOp({24}, 3306) + "\n" + IntsThenOp({7}, 3307),
             {0, 1024, 2007}},
            {IntsThenOp({25}, 3305) + "\n" + IntsThenOp({-1}, 3307), {0, 0}},
            // Keys: only 107 is pressed; 108 and -1 lie outside.
            {IntsThenOp({107}, 3500) + "\n" + IntsThenOp({107}, 3501) + "\n" +
                 IntsThenOp({107}, 3502) + "\n" + IntsThenOp({108}, 3501) + "\n" +
                 IntsThenOp({-1}, 3501),
             {0, 1, 0, 0, 0}},
            {"op 3328 0\nop 3329 0", {300000}},
            {"op 3319 0", {}, {}, 2},
            {"op 3503 0", {}, {}, 2},
        },
        [](test::FakeScriptGameServices& game) { game.runEnergy = 9999; });
    // Rights of 2 come through unchanged while 1 reads as 0, so these two runs stand on either
    // side of the limit.
    RunGameOpCases({{"op 3316 0", {2}}}, [](auto& game) { game.rights = 2; });
    RunGameOpCases({{"op 3316 0", {0}}}, [](auto& game) { game.rights = 1; });
    // Past the activity time the idle time stays at 0.
    RunGameOpCases({{"op 3328 0", {1500}}}, [](auto& game) { game.idle = 1500; });
    RunGameOpCases({{"op 3328 0", {0}}}, [](auto& game) { game.idle = -40; });
}

TEST(ScriptGameStateOps, CoordinatesPackAndAddInUnsigned32Bits) {
    // Builds the expected coordinate: plane from bit 28, x from bit 14, y in the low 14 bits. With
    // plane 0, x 1 and y 2 that is 16384 + 2 = 16386. x and y must stay below 16384 or they spill
    // into the field above. The work is unsigned so that plane 8, which sets bit 31, can be
    // shifted before the cast makes it negative.
    const auto packed = [](std::uint32_t plane, std::uint32_t x, std::uint32_t y) {
        return static_cast<std::int32_t>(plane << 28 | x << 14 | y);
    };
    // Op 3325 adds to the whole word, so carries cross the fields. Plane 15 plus 1 runs off the
    // top and leaves 0. With 2147483647 every bit below 31 is set, so adding 1 to y carries
    // through x and plane into bit 31 and gives the lowest int. Op 3330 adds the region base to
    // the minimap flag: 3200 + 5 and 3200 + 6.
    RunGameOpCases(
        {
            // Fine (400, 1300) is tile (3, 10), plus the region base.
            {"op 3308 0", {packed(1, 3203, 3210)}},
            {"op 3330 0", {packed(1, 3205, 3206)}},
            {IntsThenOp({packed(2, 3201, 3199)}, 3309) + "\n" +
                 IntsThenOp({packed(2, 3201, 3199)}, 3310) + "\n" +
                 IntsThenOp({packed(2, 3201, 3199)}, 3311),
             {3201, 2, 3199}},
            // coord, dx, dplane, dy.
            {IntsThenOp({packed(0, 3200, 3200), 1, 0, -1}, 3325), {packed(0, 3201, 3199)}},
            // A plane carried past bit 31 wraps (no signed overflow).
            {IntsThenOp({packed(7, 0, 0), 0, 1, 0}, 3325), {packed(8, 0, 0)}},
            {IntsThenOp({packed(15, 0, 0), 0, 1, 0}, 3325), {0}},
            {IntsThenOp({2147483647, 0, 0, 1}, 3325), {-2147483647 - 1}},
        },
        [](test::FakeScriptGameServices& game) {
            game.currentPlane = 1;
            // Neither fine value is a whole number of tiles, so the remainder has to be dropped:
            // 400 is 3 * 128 + 16 and 1300 is 10 * 128 + 20.
            game.fineX = 400;
            game.fineY = 1300;
            game.baseX = 3200;
            game.baseY = 3200;
            game.flagX = 5;
            game.flagY = 6;
        });
}

// Enums put straight into the definition cache.
class ScriptEnumOps : public ::testing::Test {
protected:
    // The fixture is constructed before the test body runs, so the enums are in the cache by the
    // time a script looks them up.
    ScriptEnumOps() {
        auto texts = std::make_shared<EnumType>();
        texts->m_keyType = 'i';
        texts->m_valueType = 's';
        texts->m_defaultString = "none";
        texts->m_count = 3;
        // Key 5 occurs twice, with "five" ahead of "again", so a lookup that gives "five" shows
        // that the first match wins. Keys and values are matched by position and both must have
        // m_count entries.
        texts->m_keys = {5, 9, 5};
        texts->m_stringValues = {"five", "nine", "again"};
        Put(880, std::move(texts));
        auto numbers = std::make_shared<EnumType>();
        numbers->m_keyType = 'i';
        numbers->m_valueType = 'i';
        // A default other than 0 keeps two outcomes apart: a key that is absent gives -3, a type
        // that differs gives 0.
        numbers->m_defaultInt = -3;
        numbers->m_count = 2;
        numbers->m_keys = {1, 2};
        numbers->m_intValues = {100, 200};
        Put(881, std::move(numbers));
        // A default-built enum serves as the empty one, whose count must read 0.
        Put(882, std::make_shared<EnumType>());
    }
    static void Put(std::int32_t id, std::shared_ptr<EnumType> type) {
        // The store is reached without going through a rig, and nothing here takes the entries out
        // again, so they outlast the fixture.
        enumTypeStore().cache().insert(std::shared_ptr<const EnumType>(std::move(type)),
                                       definitionKey(id));
    }
};

TEST_F(ScriptEnumOps, TypedAndUntypedLookupsAndCounts) {
    // The types are pushed as character codes, ahead of the enum id and the key. The value type
    // asked for decides which stack gets the answer, even on a mismatch: 's' on the number enum
    // 881 leaves "null" among the strings, and 'i' on the text enum 880 leaves 0 among the ints.
    RunGameOpCases({
        // keyType, valueType, enum, key.
        {IntsThenOp({'i', 's', 880, 5}, 3408), {}, {"five"}},
        {IntsThenOp({'i', 's', 880, 7}, 3408), {}, {"none"}},
        {IntsThenOp({'i', 'i', 881, 2}, 3408), {200}},
        {IntsThenOp({'i', 'i', 881, 3}, 3408), {-3}},
        // A type that differs: "null" or 0.
        {IntsThenOp({'i', 's', 881, 1}, 3408), {}, {"null"}},
        {IntsThenOp({'i', 'i', 880, 5}, 3408), {0}},
        {IntsThenOp({'x', 's', 880, 5}, 3408), {}, {"null"}},
        // 3400 takes no types: the first equal key, else the default.
        {IntsThenOp({880, 9}, 3400), {}, {"nine"}},
        {IntsThenOp({880, 4}, 3400), {}, {"none"}},
        {IntsThenOp({880}, 3411) + "\n" + IntsThenOp({882}, 3411), {3, 0}},
        {"op 3401 0", {}, {}, 2},
    });
}

// Platform services whose script operations record their calls.
class RecordingPlatformServices final : public PlatformServices {
public:
    explicit RecordingPlatformServices(AppContext& owner)
        : PlatformServices(owner, "", "", "", "") {}
    bool isPlatformSignIn() const override { return false; }
    void updateSignIn() override {}
    std::int32_t getSignInState() const override { return 0; }
    // std::to_string has no bool form, so the flag is promoted to int and recorded as 1 or 0.
    void scriptOp3135(std::int32_t a, bool flag) override {
        calls.push_back("3135 " + std::to_string(a) + " " + std::to_string(flag));
    }
    void scriptOp3157(std::int32_t a, std::int32_t b) override {
        calls.push_back("3157 " + std::to_string(a) + " " + std::to_string(b));
    }
    // The number that comes with a notification is not recorded, so a test on calls cannot see it.
    void showNotification(const std::string& title, const std::string& text,
                          std::int32_t) override {
        calls.push_back("notify " + title + " " + text);
    }
    void notifyServices() override { calls.push_back("refresh"); }
    std::int32_t scriptOp3171(const std::string& a, const std::string&, const std::string& c,
                              std::int32_t d, std::int32_t, std::int32_t f) override {
        // The second string and the second number are left out, and the two numbers kept stand
        // together without a space: x, y, z, 1, 2, 3 becomes "3171 xz 13".
        calls.push_back("3171 " + a + c + " " + std::to_string(d) + std::to_string(f));
        return 0;
    }
    std::vector<std::string> calls;
};

class RecordingAppContext final : public AppContext {
public:
    // The services get a reference to this context while it is still being constructed; the
    // AppContext base is complete by then, as bases are built before members.
    explicit RecordingAppContext(SteamBridgeSlot& slot) : AppContext(slot), services(*this) {}
    PlatformServices* getPlatformServices() const override {
        // Inside a const method the member is const, but the interface hands out a mutable
        // pointer, hence the cast. Recording writes through that pointer, so the context object
        // itself must not be declared const.
        return const_cast<RecordingPlatformServices*>(&services);
    }
    RecordingPlatformServices services;
};

// Each pass-through op with its arguments; what it leaves with the
// platform's constant answers, and whether it aborts without services.
struct PlatformCase {
    int op;
    std::string arguments;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strings;
    // True means that the run ends with status 1 when there are no services; false means that it
    // ends with 0. Nothing is pushed in either case.
    bool abortsWithoutPlatform;
};

std::vector<PlatformCase> PlatformCases() {
    // Op 3168 pushes nine strings, and with the default services each of them is empty.
    const std::vector<std::string> nineEmpty(9);
    // Rows 3171, 3173 and 3175 are the ones where a run that succeeds can leave different stack
    // depths: one number with services, none without them, and status 0 both times.
    return {
        {3134, "", {}, {}, false},
        {3135, "push_int 2\npush_int 1\n", {}, {}, false},
        {3145, "", {}, {}, false},
        {3155, PushText("t"), {}, {}, true},
        {3156, "", {}, {}, true},
        {3157, "push_int 1\npush_int 2\n", {}, {}, false},
        {3158, "", {0}, {}, true},
        {3159, "", {0}, {}, true},
        {3160, "", {0}, {}, true},
        {3161, "push_int 1\n", {0}, {}, true},
        {3162, "push_int 1\n", {0}, {}, true},
        {3163, PushText("t"), {0}, {}, true},
        {3164, "push_int 1\n", {}, {""}, true},
        {3165, "push_int 1\n", {0}, {}, true},
        {3166, "push_int 1\npush_int 2\n", {0}, {}, true},
        {3167, "push_int 1\npush_int 2\n", {0}, {}, true},
        {3168, "push_int 1\npush_int 2\n", {}, nineEmpty, true},
        {3169, "", {}, {}, false},
        {3171,
         PushText("a") + PushText("b") + PushText("c") + "push_int 1\npush_int 2\npush_int 3\n",
         {0},
         {},
         false},
        {3172, "push_int 1\n", {}, {}, false},
        {3173, "push_int 1\n", {0}, {}, false},
        {3174, "push_int 1\n", {}, {}, false},
        {3175, "", {1}, {}, false},
        {3176, "", {}, {}, false},
        {3177, "", {}, {}, true},
        {3178, PushText("t"), {}, {}, false},
        {3179, "", {}, {}, false},
        {3180, PushText("t"), {}, {}, false},
    };
}

TEST(ScriptPlatformOps, PassThroughWithDefaultServicesAndWithout) {
    // Declared before the context, which is built from it, so it is also destroyed after it.
    SteamBridgeSlot noSteam;
    AppContext context(noSteam);
    // The services must exist before the first rig uses the context. The context is shared by all
    // rows and by the readiness loop below, while the rigs are new each time.
    context.createPlatformServices("a", "b", "c", "d");
    for (const PlatformCase& c : PlatformCases()) {
        SCOPED_TRACE(c.op);
        const std::string script = c.arguments + "op " + std::to_string(c.op) + " 0";
        test::GameOpsRig with;
        with.host.context = &context;
        with.runText(script);
        EXPECT_EQ(with.vm.status.Code(), 0);
        EXPECT_EQ(with.ints(), c.ints);
        EXPECT_EQ(with.strings(), c.strings);
        // Without services: the arguments are taken and nothing is pushed.
        test::GameOpsRig without;
        // This rig's context stays null, which is what makes the op run without services.
        without.runText(script);
        EXPECT_EQ(without.vm.status.Code(), c.abortsWithoutPlatform ? 1 : 0);
        EXPECT_TRUE(without.ints().empty());
        EXPECT_TRUE(without.strings().empty());
    }
    // The readiness queries: not ready on this platform, so 3150 and 3151
    // always abort; 3152 answers false, and aborts only without services.
    for (const int op : {3150, 3151, 3152}) {
        SCOPED_TRACE(op);
        test::GameOpsRig with;
        with.host.context = &context;
        with.runText("op " + std::to_string(op) + " 0");
        EXPECT_EQ(with.vm.status.Code(), op == 3152 ? 0 : 1);
        // An aborted run pushes nothing, so 3150 and 3151 expect an empty stack, while 3152 leaves
        // its false as a single 0. Both branches name the vector type because the conditional
        // needs one common type.
        EXPECT_EQ(with.ints(),
                  op == 3152 ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{});
        test::GameOpsRig without;
        without.runText("op " + std::to_string(op) + " 0");
        EXPECT_EQ(without.vm.status.Code(), 1);
    }
}

TEST(ScriptPlatformOps, CallsReachTheirOperationWithTheArgumentsInPushOrder) {
    SteamBridgeSlot noSteam;
    RecordingAppContext context(noSteam);
    test::GameOpsRig rig;
    rig.host.context = &context;
    // The values for 3135 sit on and just past both ends of its range: -1 and 3 are passed on, 4
    // and -2 are dropped without a call and without stopping the script.
    rig.runText(
        // 3135 only for a in -1..3.
        IntsThenOp({-1, 1}, 3135) + "\n" + IntsThenOp({3, 0}, 3135) + "\n" +
        IntsThenOp({4, 1}, 3135) + "\n" + IntsThenOp({-2, 1}, 3135) + "\n" +
        IntsThenOp({7, 8}, 3157) + "\nop 3145 0\n" + PushText("Title") + PushText("Body") +
        IntsThenOp({5, 6}, 3170) + "\n" + PushText("x") + PushText("y") + PushText("z") +
        IntsThenOp({1, 2, 3}, 3171));
    // Checked first, and fatal, because a run that stopped early would also leave the lists below
    // short.
    ASSERT_EQ(rig.vm.status.Code(), 0) << rig.vm.status.Message();
    // The order inside each entry shows the argument order: 7 and 8 are pushed in that order and
    // arrive as "3157 7 8". Op 3145 turns up as "refresh" and 3170 as the notification.
    EXPECT_EQ(context.services.calls,
              (std::vector<std::string>{"3135 -1 1", "3135 3 0", "3157 7 8", "refresh",
                                        "notify Title Body", "3171 xz 13"}));
    // 3170 answers 0, 3171 its constant.
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{0, 0}));
}

}  // namespace
}  // namespace mrth::tarnwick
