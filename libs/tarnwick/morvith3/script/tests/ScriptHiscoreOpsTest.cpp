// The hiscore ops through assembled scripts, over a lookup that records how
// it was started and holds results the test gives it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "tarnwick/morvith3/social/HiscoreLookup.h"

namespace mrth::tarnwick {
namespace {

// Scripts built from small text helpers start, cancel and read hiscore lookups through ops 7800 to
// 7814. The ops reach the lookup through the pointer the fixture puts in the host. This subclass
// only notes how it was started or cancelled, while the results are put in through the base
// class's setters, so no request is ever answered. The last tests leave the host without a lookup
// and check the default answers.
class RecordingHiscoreLookup final : public HiscoreLookup {
public:
    // This route gets the table by name, the server route by number. The request then counts as
    // running until cancel(), as no reply comes.
    void request(std::string_view name, std::string_view table) override {
        calls.push_back("web " + std::string(name) + " " + std::string(table));
        running = true;
    }
    void requestFromServer(std::string_view name, std::int32_t table) override {
        calls.push_back("server " + std::string(name) + " " + std::to_string(table));
        running = true;
    }
    void cancel() override {
        calls.push_back("cancel");
        running = false;
    }
    std::vector<std::string> calls;
    bool running = false;

protected:
    bool busy() const override { return running; }
};

std::string HiscoreOp(int opcode) {
    return "op " + std::to_string(opcode) + " 0\n";
}
std::string HiscoreInt(int value) {
    return "push_int " + std::to_string(value) + "\n";
}
// The text goes between the quotes unescaped, so it must not contain a quote itself.
std::string HiscoreText(const std::string& text) {
    return "push_string \"" + text + "\"\n";
}

class ScriptHiscoreOpsTest : public testing::Test {
protected:
    ScriptHiscoreOpsTest() {
        m_rig.host.hiscores = &m_lookup;
        installClientAndGameStateOps(m_rig.vm);
    }
    // The script must end in a newline, as the helpers' lines do, or "return" would join its last
    // line.
    void run(const std::string& script) {
        m_rig.runText(script + "return");
        EXPECT_EQ(m_rig.vm.status.Code(), 0) << m_rig.vm.status.Message();
    }
    // Entries are a rank and a value. Skill 5 holds -1 for both, which stands for no result, and
    // its name also belongs to activity 3, so a lookup by that name has to fall through to the
    // activity. "Both" names skill 0 and activity 3, where the skill wins.
    void fill() {
        m_lookup.setOverall({7, 13034431000});
        m_lookup.setSkill(0, {12, 0x100000007});
        m_lookup.setSkill(5, {-1, -1});
        m_lookup.setActivity(3, {100, 25});
        m_lookup.setSkillNames({{"Both", 0}, {"Cooking", 5}});
        m_lookup.setActivityNames({{"Both", 3}, {"Cooking", 3}});
    }

    // Declared before the rig so that it is destroyed after it: the rig's host keeps a pointer to
    // it.
    RecordingHiscoreLookup m_lookup;
    test::ScriptRig m_rig;
};

TEST_F(ScriptHiscoreOpsTest, ReadsEachEntry) {
    fill();
    struct Case {
        std::string script;
        std::vector<std::int32_t> ints;
    };
    // Op 7808 splits the overall value at one thousand million: 13034431000 gives 13 and 34431000.
    // Op 7805 answers one int, so 0x100000007 comes out as 7. Indexes 8 and 9 were not filled and
    // give -1.
    const std::vector<Case> cases{
        {HiscoreOp(7807), {7}},
        {HiscoreOp(7808), {13, 34431000}},
        {HiscoreInt(0) + HiscoreOp(7803), {12}},
        {HiscoreInt(0) + HiscoreOp(7805), {7}},  // the low 32 bits
        {HiscoreInt(9) + HiscoreOp(7803), {-1}},
        {HiscoreInt(9) + HiscoreOp(7805), {-1}},
        {HiscoreInt(3) + HiscoreOp(7804), {100}},
        {HiscoreInt(3) + HiscoreOp(7806), {25}},
        {HiscoreInt(3) + HiscoreOp(7813), {100}},
        {HiscoreInt(3) + HiscoreOp(7814), {25}},
        {HiscoreInt(8) + HiscoreOp(7804), {-1}},
        {HiscoreInt(8) + HiscoreOp(7814), {-1}},
        {HiscoreText("Both") + HiscoreOp(7801), {12}},
        {HiscoreText("Both") + HiscoreOp(7802), {7}},
        {HiscoreText("Cooking") + HiscoreOp(7801), {100}},  // no skill result: the activity
        {HiscoreText("Cooking") + HiscoreOp(7802), {25}},
        {HiscoreText("None") + HiscoreOp(7801), {-1}},
        {HiscoreOp(7809), {HiscoreLookup::ResultsPresent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        run(c.script);
        EXPECT_EQ(m_rig.ints(), c.ints);
    }
    // The last entry looked up was "None", which is in neither name table.
    EXPECT_EQ(m_rig.vm.hiscoreRank, -1);  // the last read's entry, kept in the VM
    EXPECT_EQ(m_rig.vm.hiscoreValue, -1);

    // 7810 drops the results. Of the three -1 answers two belong to 7808, which pushes a pair, and
    // one to 7807.
    run(HiscoreOp(7810) + HiscoreOp(7808) + HiscoreOp(7807) + HiscoreOp(7809) + HiscoreOp(7811));
    EXPECT_EQ(m_rig.ints(), (std::vector<std::int32_t>{-1, -1, -1, HiscoreLookup::Idle}));
    EXPECT_EQ(m_rig.strings(), std::vector<std::string>{""});
}

TEST_F(ScriptHiscoreOpsTest, StartsByTheRouteAndRefusesUnknownTables) {
    struct Case {
        std::int32_t route;
        std::int32_t table;
        std::vector<std::string> calls;
        std::int32_t state;
    };
    // Route 0 asks the server, route 1 the web. The old request is cancelled even when the table
    // is then refused, which is why a refused table ends as Idle although the case before it may
    // have left a request running.
    const Case cases[] = {
        {0, 2, {"cancel", "server Zed 2"}, HiscoreLookup::Running},
        {1, 0, {"cancel", "web Zed hiscore_vethra"}, HiscoreLookup::Running},
        {1, 9, {"cancel", "web Zed hiscore_vethra_fresh_start"}, HiscoreLookup::Running},
        {1, 10, {"cancel"}, HiscoreLookup::Idle},
        {0, -1, {"cancel"}, HiscoreLookup::Idle},
        {1, -1, {"cancel"}, HiscoreLookup::Idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.route << " " << c.table);
        // The lookup is shared by the cases, so the calls of the last one must go first.
        m_lookup.calls.clear();
        run(HiscoreInt(c.route) + HiscoreOp(7812) + HiscoreInt(c.table) + HiscoreText("Zed") +
            HiscoreOp(7800) + HiscoreOp(7809));
        EXPECT_EQ(m_lookup.calls, c.calls);
        EXPECT_EQ(m_rig.ints(), std::vector<std::int32_t>{c.state});
        EXPECT_EQ(m_lookup.route(), c.route);
    }
}

TEST_F(ScriptHiscoreOpsTest, AFailureShowsItsMessage) {
    fill();
    m_lookup.fail("No data found");
    // Skill 0 was filled with rank 12, yet reads as -1 once the lookup has failed.
    run(HiscoreOp(7809) + HiscoreOp(7811) + HiscoreInt(0) + HiscoreOp(7803));
    EXPECT_EQ(m_rig.ints(), (std::vector<std::int32_t>{HiscoreLookup::Failed, -1}));
    EXPECT_EQ(m_rig.strings(), std::vector<std::string>{"No data found"});
}

TEST(ScriptHiscoreOpsWithoutLookup, EveryOpAnswersAnIdleLookupsValues) {
    test::ScriptRig rig;
    installClientAndGameStateOps(rig.vm);
    // The ops still pop their arguments, or a pushed 1 would turn up among the ints. The 0 is
    // 7809's answer; the four -1 come from 7801, 7806 and the pair of 7808.
    rig.runText(HiscoreInt(1) + HiscoreText("Zed") + HiscoreOp(7800) + HiscoreOp(7809) +
                HiscoreText("Both") + HiscoreOp(7801) + HiscoreInt(1) + HiscoreOp(7806) +
                HiscoreOp(7808) + HiscoreOp(7811) + HiscoreInt(1) + HiscoreOp(7812) +
                HiscoreOp(7810) + "return");
    EXPECT_EQ(rig.vm.status.Code(), 0);
    EXPECT_EQ(rig.ints(), (std::vector<std::int32_t>{0, -1, -1, -1, -1}));
    EXPECT_EQ(rig.strings(), std::vector<std::string>{""});
}

TEST(ScriptHiscoreOpsWithoutLookup, UndefinedOpsOfTheRangeAreUnknown) {
    // The opcodes lie on both sides of 7800 to 7814. A fresh rig for each keeps one failed status
    // from reaching the next.
    for (const int opcode : {7700, 7799, 7815, 7899}) {
        test::ScriptRig rig;
        installClientAndGameStateOps(rig.vm);
        rig.runText(HiscoreOp(opcode) + "return");
        EXPECT_EQ(rig.vm.status.Code(), 2) << opcode;
    }
}

}  // namespace
}  // namespace mrth::tarnwick
