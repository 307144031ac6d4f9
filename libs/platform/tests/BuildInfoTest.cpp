/*
 * Checks the build and system texts, from the name tables up to the overlay that draws them. Name
 * lookups and git values are tested alone; the texts are then built from one fixed client record
 * and a fake system probe, so that they can be compared word for word. The fixture installs that
 * probe in the shared system information before each test and removes it after. The overlay test
 * draws through a font that records its calls and answers with line counts, which decide where the
 * next block goes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/BuildInfo.h"
#include "platform/BuildInfoOverlay.h"
#include "platform/SystemInfo.h"
#include "platform/tests/FakeSystemProbe.h"

namespace mrth {
namespace {

TEST(BuildInfo, NameTables) {
    struct Parse {
        const char* text;
        BuildType type;
    };
    // Matching is exact: lower case, a trailing blank and an empty text all give Error, as does
    // the null pointer further down.
    const Parse parses[] = {{"LIVE", BuildType::Live}, {"BUILDLIVE", BuildType::BuildLive}, {"RC", BuildType::Rc},
                            {"WIP", BuildType::Wip},   {"live", BuildType::Error},          {"", BuildType::Error},
                            {"LIVE ", BuildType::Error}};
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(ParseBuildType(p.text), p.type);
    }
    EXPECT_EQ(ParseBuildType(nullptr), BuildType::Error);

    // The name for a number stands at index number + 2, since the loop starts at -2. The two
    // tables are ordered differently: 2 is WIP as a build type but LIVE as an engine mode.
    const char* buildNames[] = {"INVALID", "ERROR", "LIVE", "RC", "WIP", "BUILDLIVE", "INVALID"};
    const char* engineNames[] = {"INVALID", "ERROR", "RC", "WIP", "LIVE", "INVALID", "INVALID"};
    for (int number = -2; number <= 4; ++number) {
        SCOPED_TRACE(number);
        EXPECT_STREQ(BuildTypeName(number), buildNames[number + 2]);
        EXPECT_STREQ(EngineModeName(number), engineNames[number + 2]);
    }
}

// The version and kind a build is given when none are set; its branch and
// commit are git's or the unset text (below).
bool DefaultBuildSettings() {
    // The golden text spells out 212.1 and FINAL, so it can be compared only when these hold.
    return ClientVersionMajor() == 212 && ClientVersionMinor() == 1 &&
           std::strcmp(BuildKind(), "FINAL") == 0;
}

// A build from a git checkout names its branch and commit; one from plain
// sources says that nothing set them.
TEST(BuildInfo, BranchAndCommitComeFromTheCheckout) {
    const std::string unset = "not set by build system or FINAL build";
    const std::string branch = BuildBranch();
    const std::string commit = BuildCommitHash();
    // The check accepts a .git file as well as a directory, so a linked worktree counts as a
    // checkout.
    if (!std::filesystem::exists(std::string(MRTH_SOURCE_DIR) + "/.git")) {
        EXPECT_EQ(branch, unset);
        EXPECT_EQ(commit, unset);
        return;
    }
    EXPECT_NE(branch, unset);
    EXPECT_FALSE(branch.empty());
    EXPECT_EQ(commit.size(), 40u) << commit;
    EXPECT_EQ(commit.find_first_not_of("0123456789abcdef"), std::string::npos) << commit;
}

ClientBuildInfo FakeClient() {
    ClientBuildInfo client;
    // In the texts, content mode 1 reads RC and engine mode 2 reads LIVE.
    client.contentMode = 1;
    client.engineMode = 2;
    client.members = true;
    client.serverVersion = "212";
    client.contentFolder = "content/live";
    client.branch = "main";
    client.commitHash = "abc123";
    client.node = 301;
    client.frameWidth = 765;
    client.frameHeight = 503;
    return client;
}

class BuildInfoTexts : public ::testing::Test {
protected:
    void SetUp() override {
        auto probe = std::make_unique<test::FakeSystemProbe>();
        // The system text is derived from this release: 6.1.76-1-amd64 reads as version 6.1 build
        // 76, without the suffix.
        probe->kernelRelease = "6.1.76-1-amd64";
        SystemInfo::Create(std::move(probe));
    }
    void TearDown() override { SystemInfo::Destroy(); }
};

TEST_F(BuildInfoTexts, CombinedTextIsGolden) {
    if (!DefaultBuildSettings()) GTEST_SKIP() << "built with its own build settings";
    EXPECT_EQ(GetServerClientOsText(FakeClient()),
              "Server:<br>content mode: RC<br>engine mode: LIVE<br>account type: members<br>where: <br>"
              "version: 212<br>content dir: content/live<br>branch: main<br>commit hash: abc123<br>node: 301<br>"
              "Client:<br>version: 212.1<br>branch: " + std::string(BuildBranch()) +
                  "<br>commit hash: " + BuildCommitHash() +
                  "<br>build type: FINAL<br>Operating System:<br>name: Linux<br>version: 6.1 "
                  "build 76");
}

TEST_F(BuildInfoTexts, TextsAreCutAtTheirBufferSizes) {
    ClientBuildInfo client = FakeClient();
    client.members = false;
    client.contentFolder = std::string(3000, 'c');
    const std::string server = GetServerInfoText(client);
    // 3000 characters of folder name overrun a 1024-byte buffer, which leaves 1023 and the
    // terminator. The account type stands before the folder and so survives, and the client block
    // still follows in the combined text.
    EXPECT_EQ(server.size(), 1023u);
    EXPECT_NE(server.find("account type: free"), std::string::npos);
    EXPECT_NE(GetServerClientOsText(client).find(server + "<br>Client:<br>"), std::string::npos);
}

// Records what the overlay draws; every "<br>" starts a new line.
class RecordingFont final : public TextFont {
public:
    struct Call {
        std::string text;
        std::int32_t x, y, width, height, lineHeight;
        bool box;
    };
    std::vector<Call> calls;

    std::int32_t LineHeight() const override { return 12; }
    void DrawLeft(const char* text, std::int32_t x, std::int32_t baselineY, std::uint32_t colour,
                  std::int32_t shadow) override {
        EXPECT_EQ(colour, 0xFFFF00u);
        EXPECT_EQ(shadow, -1);
        calls.push_back({text, x, baselineY, 0, 0, 0, false});
    }
    std::int32_t DrawLines(const char* text, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::uint32_t colour, std::int32_t shadow, TextAlignX alignX, TextAlignY alignY,
                           std::int32_t lineHeight) override {
        EXPECT_EQ(colour, 0xFFFF00u);
        EXPECT_EQ(shadow, -1);
        EXPECT_EQ(alignX, TextAlignX::Left);
        EXPECT_EQ(alignY, TextAlignY::Top);
        calls.push_back({text, x, y, width, height, lineHeight, true});
        // The result is 1 plus the number of break marks, each 4 characters long; the overlay
        // needs this count to place the next block.
        std::int32_t lines = 1;
        for (std::size_t at = 0; (at = std::string(text).find("<br>", at)) != std::string::npos; at += 4) ++lines;
        return lines;
    }
};

TEST_F(BuildInfoTexts, OverlayPlacesEachBlockBelowThePrevious) {
    struct Case {
        std::int32_t contextWidth, contextHeight, boxWidth, boxHeight;
    };
    // Each box side is the larger of context and frame: 1280x720 exceeds the frame of 765x503 and
    // is kept, while 640x480 falls below it and gives way.
    const Case cases[] = {{1280, 720, 1280, 720}, {640, 480, 765, 503}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contextWidth);
        RecordingFont font;
        DrawBuildInfo(FakeClient(), c.contextWidth, c.contextHeight, &font);
        ASSERT_EQ(font.calls.size(), 6u);
        // Server: 9 lines, client: 4 lines.
        const struct {
            const char* title;
            // One spare line separates the blocks: 12 + (9 + 1) * 12 = 132 for the client, then
            // 132 + (4 + 1) * 12 = 192 for the system.
            std::int32_t y;
        } blocks[] = {{"server:", 12}, {"client:", 12 * (9 + 2)}, {"operating system:", 12 * (9 + 4 + 3)}};
        const std::string texts[] = {GetServerInfoText(FakeClient()), GetClientBuildText(), GetOsText()};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(blocks[i].title);
            const auto& title = font.calls[i * 2];
            const auto& box = font.calls[i * 2 + 1];
            EXPECT_FALSE(title.box);
            EXPECT_EQ(title.text, blocks[i].title);
            EXPECT_EQ(title.x, 0);
            EXPECT_EQ(title.y, blocks[i].y);
            EXPECT_TRUE(box.box);
            EXPECT_EQ(box.text, texts[i]);
            EXPECT_EQ(box.x, 20);
            EXPECT_EQ(box.y, blocks[i].y);
            // The box starts 20 to the right and gives up that much width, and one line of 12 in
            // height: 1260x708 and 745x491.
            EXPECT_EQ(box.width, c.boxWidth - 20);
            EXPECT_EQ(box.height, c.boxHeight - 12);
            EXPECT_EQ(box.lineHeight, 12);
        }
    }
    DrawBuildInfo(FakeClient(), 1280, 720, nullptr);  // no font: nothing drawn
}

}  // namespace
}  // namespace mrth
