// The sample world's game screen in a game client: its layout at the
// smallest, the default and a large canvas (the view, the chat box and the
// side panel tile the canvas; the script-made slots lie in their panel),
// and its scripts through the client's interface cycle: the inventory's
// slots, a chat line sent and the field emptied, the chat lines in order,
// a ranked line's icon, and a tab's click.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cachebuilder/RankIconSprites.h"
#include "gameserver/ClientPacketFields.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "sampleworld/SampleScreenClient.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldPackets.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/TextField.h"
#include "tarnwick/morvith3/interface/TextInputFocus.h"
#include "tarnwick/morvith3/pix/PixToolkit.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;
using Screen = SampleWorldIds::Screen;
using Box = SampleScreenClient::Box;

// The client packet type chatSent keeps; packets of other types are passed over.
constexpr std::int32_t PublicChatPacket = 16;

// Edges may touch: an inner box ending at x 46 is within an outer one that ends at 46, and a box
// is within itself.
bool Within(const Box& inner, const Box& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Boxes that only share an edge do not overlap, as the comparisons are strict: with a at x 0 and
// 36 wide and b at x 36, b.x < a.x + a.width is 36 < 36, which is false. Slots may therefore lie
// side by side.
bool Overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Each test gets a client of its own, so no chat line, inventory or tab carries over to the next.
// SetUp does not handle the login's packets; a test that needs the state after the login calls
// handleLoginPackets itself.
class SampleScreen : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_screen = SampleScreenClient::Open(1280, 720, error);
        // A fatal failure here keeps the test's body from running, so screen() never dereferences
        // a null pointer.
        ASSERT_NE(m_screen, nullptr) << error;
    }
    SampleScreenClient& screen() { return *m_screen; }
    std::string lineText(std::int32_t line) {
        const tarnwick::ComponentHandle text = screen().child(Screen::ChatLines, line);
        return text ? text->text : "(no line " + std::to_string(line) + ")";
    }
    // Goes through the packets the client has sent so far, so the result grows over a test and a
    // later call still holds the earlier lines. The decoded packet's text is still in its coded
    // form; chatText turns it into the words typed.
    std::vector<std::string> chatSent() {
        std::vector<std::string> texts;
        for (const PacketCapture::Packet& packet : screen().sent()) {
            if (packet.type != PublicChatPacket) continue;
            const DecodedClientPacket decoded = DecodeClientPacket(packet.type, packet.payload);
            EXPECT_EQ(decoded.error, "");
            const std::string coded = decoded.text("text");
            texts.push_back(screen().chatText({coded.begin(), coded.end()}));
        }
        return texts;
    }

    std::unique_ptr<SampleScreenClient> m_screen;
};

// Each size in turn, from the default one it opened at: the screen's own
// layout, then the client's at every resize.
TEST_F(SampleScreen, TheViewChatBoxAndSidePanelTileTheCanvasAtEverySize) {
    struct Size {
        std::int32_t width, height;
    };
    const Size sizes[] = {{1280, 720},
                          {SampleScreenClient::SmallestWidth, SampleScreenClient::SmallestHeight},
                          {1920, 1080}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        screen().resize(size.width, size.height);
        // The boxes below are checked against this size, so the test stops if the resize did not
        // take.
        ASSERT_EQ(screen().client().canvasWidth(), size.width);
        const Box view = screen().boxOf(screen().component(Screen::GameView));
        const Box chat = screen().boxOf(screen().component(Screen::ChatBox));
        const Box side = screen().boxOf(screen().component(Screen::SidePanel));
        // Every pixel in exactly one of them.
        std::vector<int> cover(static_cast<std::size_t>(size.width * size.height));
        for (const Box& box : {view, chat, side}) {
            // The box is clipped to the canvas before it is counted: a part that hangs outside
            // adds nothing, and the index y * width + x stays inside the vector.
            for (std::int32_t y = std::max(box.y, 0); y < std::min(box.y + box.height, size.height);
                 ++y) {
                for (std::int32_t x = std::max(box.x, 0);
                     x < std::min(box.x + box.width, size.width); ++x)
                    ++cover[static_cast<std::size_t>(y * size.width + x)];
            }
        }
        std::size_t gaps = 0;
        std::size_t overlaps = 0;
        // Each comparison adds 0 or 1, so these are numbers of pixels: one covered by all three
        // boxes counts as one overlap, not two.
        for (const int n : cover) {
            gaps += n == 0;
            overlaps += n > 1;
        }
        EXPECT_EQ(gaps, 0u);
        EXPECT_EQ(overlaps, 0u);
        // The three boxes could tile the canvas with hardly any view left, so its share is checked
        // as well.
        EXPECT_GT(view.width, side.width);
        EXPECT_GT(view.height, chat.height);

        const Box panel = screen().boxOf(screen().component(Screen::InventoryPanel));
        EXPECT_TRUE(Within(panel, side));
        for (const std::int32_t file : {Screen::Minimap, Screen::Compass, Screen::FirstTab})
            EXPECT_TRUE(Within(screen().boxOf(screen().component(file)), side)) << file;
        std::vector<Box> slots;
        for (std::int32_t i = 0; i < Ids::Inv::CarriedSlots; ++i) {
            const tarnwick::ComponentHandle slot = screen().child(Screen::InventoryPanel, i);
            ASSERT_TRUE(slot) << i;
            const Box box = screen().boxOf(slot);
            EXPECT_EQ(box.width, 36);
            EXPECT_EQ(box.height, 32);
            EXPECT_TRUE(Within(box, panel)) << "slot " << i;
            // Each slot is compared with those placed before it, slot 3 with 0, 1 and 2, so every
            // pair is compared once.
            for (const Box& other : slots) EXPECT_FALSE(Overlap(box, other)) << "slot " << i;
            slots.push_back(box);
        }
        // No child one past the last slot: the script makes no more slots than the inventory
        // holds.
        EXPECT_EQ(screen().child(Screen::InventoryPanel, Ids::Inv::CarriedSlots), nullptr);
        const Box lines = screen().boxOf(screen().component(Screen::ChatLines));
        for (std::int32_t i = 0; i < Screen::ChatLineCount; ++i) {
            const Box line = screen().boxOf(screen().child(Screen::ChatLines, i));
            EXPECT_TRUE(Within(line, lines)) << "line " << i;
            EXPECT_EQ(line.width, lines.width);
        }
        EXPECT_TRUE(Within(screen().boxOf(screen().child(Screen::ChatInput, 0)), chat));
    }
}

TEST_F(SampleScreen, TheInventoryFillsItsSlotsAndLeavesTheRestEmpty) {
    // Each entry is slot, object id plus one, and quantity. {0, Coins + 1, 25} must end as slot 0
    // with objectId Coins and quantity 25; sending the plain id would show a different object.
    ASSERT_TRUE(screen().handle(serverpacket::fullInventory(
        -1, Ids::Inv::Carried, {{0, Ids::Obj::Coins + 1, 25}, {1, Ids::Obj::Bread + 1, 1}})));
    screen().cycle();
    const tarnwick::ComponentHandle coins = screen().child(Screen::InventoryPanel, 0);
    const tarnwick::ComponentHandle bread = screen().child(Screen::InventoryPanel, 1);
    ASSERT_TRUE(coins && bread);
    EXPECT_EQ(coins->objectId, Ids::Obj::Coins);
    EXPECT_EQ(coins->objectQuantity, 25);
    EXPECT_EQ(bread->objectId, Ids::Obj::Bread);
    EXPECT_EQ(bread->objectQuantity, 1);
    // An empty slot has object id -1. Slots 0 and 1 are filled, so all the others must count as
    // empty.
    std::int32_t empty = 0;
    for (std::int32_t i = 2; i < Ids::Inv::CarriedSlots; ++i)
        empty += screen().child(Screen::InventoryPanel, i)->objectId == -1;
    EXPECT_EQ(empty, Ids::Inv::CarriedSlots - 2);
}

TEST_F(SampleScreen, EnterSendsTheLineAsPublicChatAndEmptiesTheField) {
    screen().cycle();  // the field takes its font
    const tarnwick::ComponentHandle field = screen().child(Screen::ChatInput, 0);
    ASSERT_TRUE(field && field->textField);
    const auto [x, y] = screen().centreOf(field);
    screen().click(x, y);
    tarnwick::TextInputFocus& focus = screen().client().textInputFocus();
    // Typed characters go to whichever component has the focus, so the click must have given it to
    // the field before anything is typed.
    ASSERT_EQ(focus.focusedComponent(), field);
    for (const char c : std::string("hello")) (void)focus.onChar(static_cast<std::uint16_t>(c));
    EXPECT_EQ(field->textField->textUtf8(), "hello");
    (void)focus.onKeyPressed(tarnwick::TextInputFocus::KeyEnter);
    // The packet and the emptied field are looked for only after a cycle, in which the interface's
    // scripts run.
    screen().cycle();
    EXPECT_EQ(chatSent(), std::vector<std::string>{"hello"});
    EXPECT_EQ(field->textField->textUtf8(), "");
    EXPECT_EQ(focus.focusedComponent(), field) << "the field keeps the keyboard";

    (void)focus.onKeyPressed(tarnwick::TextInputFocus::KeyEnter);
    screen().cycle();
    // Still 1, the "hello" from before: the second Enter added no packet.
    EXPECT_EQ(chatSent().size(), 1u) << "an empty field sends nothing";
}

TEST_F(SampleScreen, ChatLinesShowTheNewestMessagesAtTheBottom) {
    // A change counts from the cycle it comes in: the client has cycled.
    screen().cycle();
    // All three arrive between two cycles, so their order of arrival alone decides the lines. A
    // message without a name shows its bare text; one with a name gets it in front, as in "Rowan:
    // second".
    for (const ServerPacket& packet : {serverpacket::gameMessage(0, std::nullopt, "first"),
                                       serverpacket::gameMessage(2, "Rowan", "second"),
                                       serverpacket::gameMessage(0, std::nullopt, "third")})
        ASSERT_TRUE(screen().handle(packet));
    screen().cycle();
    // The lines fill from the bottom: with three messages the last three lines hold them, oldest
    // first, and all those above stay empty.
    for (std::int32_t line = 0; line < Screen::ChatLineCount - 3; ++line)
        EXPECT_EQ(lineText(line), "") << line;
    EXPECT_EQ(lineText(Screen::ChatLineCount - 3), "first");
    EXPECT_EQ(lineText(Screen::ChatLineCount - 2), "Rowan: second");
    EXPECT_EQ(lineText(Screen::ChatLineCount - 1), "third");
    EXPECT_NE(screen().child(Screen::ChatLines, Screen::ChatLineCount - 2)->colour,
              screen().child(Screen::ChatLines, Screen::ChatLineCount - 1)->colour)
        << "public chat and game messages in colours of their own";
}

// The warden's greeting carries rank 1: the line starts with icon 0's tag,
// and the drawn frame shows the icon (a silver crown) at the line's left
// end, once.
TEST_F(SampleScreen, TheWardensGreetingDrawsItsRankIconBeforeTheName) {
    screen().cycle();
    ASSERT_TRUE(screen().handle(SampleWorldWardenGreeting()));
    screen().cycle();
    const std::int32_t last = Screen::ChatLineCount - 1;
    EXPECT_EQ(lineText(last), "<img=" + std::to_string(SampleWorldWarden::Icon) + ">" +
                                  SampleWorldWarden::Name + ": " + SampleWorldWarden::Text);

    tarnwick::Client& client = screen().client();
    client.drawInterfaceFrame();
    const tarnwick::PixToolkit& toolkit = client.renderContext().GetPixToolkit();
    // A view of the toolkit's pixels, not a copy, so it is taken after the frame is drawn and
    // nothing is drawn while it is searched.
    const std::span<const std::uint32_t> frame = toolkit.Raster();
    const std::int32_t width = toolkit.Width();
    const SpriteArchiveLayout art = RankIconSprites();
    const SpriteArchiveImageSpec& icon = art.images[SampleWorldWarden::Icon];
    // Drops the top byte, so that only the colour is compared with the palette.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)] &
               0xFFFFFFu;
    };
    // Index 0 is a see-through pixel and matches whatever lies behind it; index n is colour n - 1
    // of the palette, so index 1 is palette[0]. One differing pixel rules the position out.
    const auto iconAt = [&](std::int32_t left, std::int32_t top) {
        for (std::uint32_t y = 0; y < icon.height; ++y) {
            for (std::uint32_t x = 0; x < icon.width; ++x) {
                const std::uint8_t index = icon.indices[y * icon.width + x];
                if (index != 0 && at(left + static_cast<std::int32_t>(x),
                                     top + static_cast<std::int32_t>(y)) != art.palette[index - 1u])
                    return false;
            }
        }
        return true;
    };
    const Box line = screen().boxOf(screen().child(Screen::ChatLines, last));
    ASSERT_GT(line.width, static_cast<std::int32_t>(icon.width));
    std::vector<std::pair<std::int32_t, std::int32_t>> found;
    // The raster's rows follow from its size: 921600 pixels at a width of 1280 are 720 rows.
    const auto height = static_cast<std::int32_t>(frame.size() / static_cast<std::size_t>(width));
    const std::int32_t lowestTop = height - static_cast<std::int32_t>(icon.height);
    // The icon need not sit level with the line's top, so tops up to one line height above and
    // below it are tried: a line at y 600 and 14 high gives 586 to 613. The bounds of 0 and
    // lowestTop keep iconAt inside the raster.
    for (std::int32_t top = std::max(line.y - line.height, 0);
         top < std::min(line.y + line.height, lowestTop); ++top) {
        // The icon must lie wholly in the line's width: 10 pixels in a line of 100 give offsets 0
        // to 90.
        for (std::int32_t left = line.x; left + static_cast<std::int32_t>(icon.width) <=
                                         line.x + line.width;
             ++left) {
            if (iconAt(left, top)) found.emplace_back(left, top);
        }
    }
    // Fatal, as found[0] is read next.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, line.x) << "the icon leads the line";
}

TEST_F(SampleScreen, ATabShowsItsPanelAndTheSkillsFillIt) {
    ASSERT_TRUE(screen().handleLoginPackets());
    screen().cycle();
    // Looks the component up at each call, so the same question before and after the click gets
    // the state of that moment.
    const auto hidden = [&](std::int32_t file) { return screen().component(file)->hidden; };
    EXPECT_FALSE(hidden(Screen::InventoryPanel));
    EXPECT_TRUE(hidden(Screen::StatsPanel));
    EXPECT_TRUE(hidden(Screen::PanelSlot));
    EXPECT_FALSE(hidden(Screen::FirstTab + 2)) << "the panels came for the slot's tab";

    // Tabs and their marks are numbered alike from their first file: FirstTab + 1 opens the skills
    // and FirstTabMark + 1 marks that tab.
    const auto [x, y] = screen().centreOf(screen().component(Screen::FirstTab + 1));
    screen().click(x, y);
    screen().cycle();
    EXPECT_TRUE(hidden(Screen::InventoryPanel));
    EXPECT_FALSE(hidden(Screen::StatsPanel));
    EXPECT_TRUE(hidden(Screen::PanelSlot));
    EXPECT_TRUE(hidden(Screen::FirstTabMark));
    EXPECT_FALSE(hidden(Screen::FirstTabMark + 1));
    // Shown, the panel catches up with the skills sent while it was hidden.
    for (const SampleWorldSkillLevel& skill : SampleWorldSkills) {
        // rfind from position 0 that gives 0 means "starts with": level 9 needs "9 / " at the
        // front, so "9 / 10" passes and "19 / 20" does not. The number after the slash is left
        // open here.
        EXPECT_EQ(screen()
                      .component(Screen::FirstSkillValue + skill.skill)
                      ->text.rfind(std::to_string(skill.level) + " / ", 0),
                  0u)
            << screen().component(Screen::FirstSkillValue + skill.skill)->text;
    }
    // One skill is compared in full, with a second number that differs from the first, so a panel
    // that wrote the same number twice would fail.
    EXPECT_EQ(screen().component(Screen::FirstSkillValue + Ids::Skill::Vigour)->text, "9 / 10");
}

}  // namespace
}  // namespace mrth::test
