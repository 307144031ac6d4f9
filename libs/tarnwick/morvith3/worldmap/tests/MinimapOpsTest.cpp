// Ops 7250-7264 through assembled scripts, routed by the 7200 group to the
// minimap's op function as the client routes them.
#include <gtest/gtest.h>

#include "MinimapTestSupport.h"
#include "tarnwick/morvith3/script/ScriptAttachmentServices.h"
#include "tarnwick/morvith3/script/ScriptOps7200.h"
#include "tarnwick/morvith3/script/tests/ScriptTestSupport.h"
#include "tarnwick/morvith3/worldmap/MinimapOps.h"

namespace mrth::tarnwick::minimaptest {
namespace {

// Hands the script's op to MinimapOps and always reports it as taken. Whether the op succeeded
// travels only in result, so a script failure shows in the VM's status, not in the return value.
// It keeps a reference, so the minimap must outlive it.
class MinimapAttachments final : public ScriptAttachmentServices {
public:
    explicit MinimapAttachments(Minimap& minimap) : m_minimap(minimap) {}
    bool minimapOp(ScriptVM& vm, std::int32_t opcode, ScriptOpResult& result) override {
        result = MinimapOps::execute(vm, m_minimap, opcode);
        return true;
    }

private:
    Minimap& m_minimap;
};

class MinimapOpsTest : public MinimapRig {
protected:
    MinimapOpsTest() {
        ScriptOps7200::install(rig.vm);
        rig.host.attachments = &attachments;
        // execute is given the VM, the minimap and the opcode but no scene, so a render started by
        // an op has to find the scene through the host.
        host.sceneHandle = &scene;
    }
    std::vector<std::int32_t> run(const std::string& text) {
        // The closing return is added here, so callers pass only the ops under test. A script
        // meant to fail has to call rig.runText itself, because this helper expects status 0.
        rig.runText(text + "\nreturn");
        EXPECT_EQ(rig.vm.status.Code(), 0) << text << ": " << rig.vm.status.Message();
        return rig.ints();
    }
    // The last value listed ends on top of the stack.
    static std::string ints(std::initializer_list<std::int32_t> values) {
        std::string text;
        for (const std::int32_t value : values) text += "push_int " + std::to_string(value) + "\n";
        return text;
    }

    test::ScriptRig rig;
    MinimapAttachments attachments{minimap};
};

TEST_F(MinimapOpsTest, FlagsAndScalesReadBackWhatWasSet) {
    EXPECT_EQ(run("op 7251 0"), std::vector<std::int32_t>{1});
    // Only 1 turns this flag on: 2 reads back as 0. Ops 7261 and 7263 below differ, as 5 and 9
    // both read back as 1.
    EXPECT_EQ(run(ints({2}) + "op 7250 0\nop 7251 0"), std::vector<std::int32_t>{0});
    EXPECT_EQ(run(ints({1}) + "op 7250 0\nop 7251 0"), std::vector<std::int32_t>{1});
    EXPECT_EQ(run(ints({-40}) + "op 7254 0\nop 7255 0"), std::vector<std::int32_t>{-40});
    EXPECT_EQ(run(ints({0}) + "op 7261 0\nop 7262 0"), std::vector<std::int32_t>{0});
    EXPECT_EQ(run(ints({5}) + "op 7261 0\nop 7262 0"), std::vector<std::int32_t>{1});
    EXPECT_EQ(run(ints({3, 0}) + "op 7259 0\n" + ints({3}) + "op 7260 0"),
              std::vector<std::int32_t>{0});
    EXPECT_EQ(run(ints({3, 9}) + "op 7263 0\n" + ints({3}) + "op 7264 0"),
              std::vector<std::int32_t>{1});
    EXPECT_FALSE(minimap.isDotVisible(3));
    EXPECT_TRUE(minimap.getDotOption(3));
    // Kind 7 is past the last dot kind, 6, so the 1 is dropped and the read gives 0.
    EXPECT_EQ(run(ints({7, 1}) + "op 7259 0\n" + ints({7}) + "op 7260 0"),
              std::vector<std::int32_t>{0});
}

TEST_F(MinimapOpsTest, DotStylesOfAKindOutsideTheTableOrANegativeWidthAreIgnored) {
    EXPECT_TRUE(run(ints({6, 0x102030, 0x405060, 1}) + "op 7257 0").empty());
    EXPECT_EQ(run(ints({6}) + "op 7258 0"),
              (std::vector<std::int32_t>{0x102030, 0x405060, 1}));
    (void)run(ints({7, 0x111111, 0x222222, 1}) + "op 7257 0");
    (void)run(ints({6, 0x111111, 0x222222, -1}) + "op 7257 0");
    EXPECT_EQ(run(ints({6}) + "op 7258 0"),
              (std::vector<std::int32_t>{0x102030, 0x405060, 1}));
    // A kind outside the table reads as 0, 0 and width 2, not as an error.
    EXPECT_EQ(run(ints({7}) + "op 7258 0"), (std::vector<std::int32_t>{0, 0, 2}));
}

TEST_F(MinimapOpsTest, TheZoomIsClampedAndRendersTheCurrentLevelOnlyWhenItChanges) {
    struct Case {
        std::int32_t asked;
        std::int32_t scale;
    };
    for (const Case c : {Case{1, 2}, Case{9, 8}}) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(run(ints({c.asked}) + "op 7252 0\nop 7253 0"),
                  std::vector<std::int32_t>{c.scale});
        EXPECT_EQ(minimap.imageSide(), c.scale * 104 + 96);
        // The top left pixel of tile (5, 5). Rows run from north to south, so y 5 lies 103 - 5 =
        // 98 tiles down.
        const std::size_t grass = static_cast<std::size_t>(
            (Minimap::Margin + 98 * c.scale) * minimap.imageSide() + Minimap::Margin + 5 * c.scale);
        EXPECT_EQ(minimap.image()[grass], 0xFF3C7A2Eu);
    }
    // The same scale again: the emptied scene is not rendered.
    scene.clear();
    (void)run(ints({8}) + "op 7252 0");
    EXPECT_EQ(minimap.image()[static_cast<std::size_t>((Minimap::Margin + 98 * 8) * 928 +
                                                       Minimap::Margin + 40)],
              0xFF3C7A2Eu);
}

TEST_F(MinimapOpsTest, TheRedrawOpLeavesTheRenderToTheNextTick) {
    (void)run("op 7256 0");
    // The rig set the rendered level to 0; -1 marks the image as due for a render.
    EXPECT_EQ(minimap.renderedLevel(), -1);
}

TEST_F(MinimapOpsTest, AnOpWithoutItsArgumentsFailsWithoutActing) {
    rig.runText("op 7252 0\nreturn");
    EXPECT_NE(rig.vm.status.Code(), 0);
    EXPECT_EQ(minimap.scale(), 4);
    // One value where the op takes four: kind 1 must keep its default fill.
    rig.runText("push_int 1\nop 7257 0\nreturn");
    EXPECT_NE(rig.vm.status.Code(), 0);
    EXPECT_EQ(minimap.getDotStyle(1)[0], 0x2E0BDE);
}

}  // namespace
}  // namespace mrth::tarnwick::minimaptest
