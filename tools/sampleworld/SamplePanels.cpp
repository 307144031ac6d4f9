// The side panel's third tab: an interface of its own (Interface::Panels)
// that the game server opens in the screen's panel slot after a login. Three
// page buttons at its top switch between the pages as the side panel's tabs
// do (the same script): friends, with the friend channel and the listened
// clan channel; the trading post; the hiscores. Each page is a column of
// text rows that a script fills from the script ops: the friends page's
// whenever its lists change (listeners its load script sets), the other
// two's on a timer while the page is shown (the price list and a lookup's
// progress change nothing the interfaces hear of), so a page shows what
// came while it was hidden as soon as it opens.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sampleworld/SampleInterfaceParts.h"
#include "sampleworld/SampleScreenSprites.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"

namespace mrth::test {
// Named: the sample world's files share unity batches.
namespace samplepanels {

using Ids = SampleWorldIds;
using Panels = SampleWorldIds::Panels;
using namespace sampleui;

// The measures (pixels), inside the slot (192 x 260).
constexpr std::int32_t ButtonY = 2;
constexpr std::int32_t ButtonWidth = 60;
constexpr std::int32_t ButtonStep = 64;
constexpr std::int32_t ButtonHeight = 18;
constexpr std::int32_t PageY = 26;
constexpr std::int32_t RowX = 4;
constexpr std::int32_t RowHeight = 16;
constexpr std::int32_t SectionGap = 4;
constexpr std::int32_t LookupWidth = 90;
constexpr std::int32_t RankNameWidth = 100;
constexpr std::int32_t RankWidth = 80;

constexpr std::int32_t ButtonColour = 0xE0B050;
constexpr std::int32_t MarkColour = 0xE0B050;
constexpr std::int32_t TitleColour = 0xE0B050;
constexpr std::int32_t RowColour = 0xE8D8A8;
constexpr std::int32_t LookupBackColour = 0x4A3C28;

constexpr const char* PageNames[Panels::PageCount] = {"Friends", "Trade", "Ranks"};

constexpr DataScriptFile ScriptFiles[] = {
    {Ids::Script::FriendsPage, "scripts/panels/friends_page.asm"},
    {Ids::Script::FriendsLoad, "scripts/panels/friends_load.asm"},
    {Ids::Script::TradeTimer, "scripts/panels/trade_timer.asm"},
    {Ids::Script::HiscoreLookup, "scripts/panels/hiscore_lookup.asm"},
    {Ids::Script::HiscoreTimer, "scripts/panels/hiscore_timer.asm"},
};

// A text a row high.
InterfaceRecord RowText(std::int32_t parent, std::int32_t x, std::int32_t y, std::int32_t width,
                        const std::string& text, std::int32_t colour, Align align = AlignLeft) {
    return TextOf(parent, x, y, width, RowHeight, text, colour, align);
}

// A row as wide as its page, less the margins.
InterfaceRecord Row(std::int32_t page, std::int32_t y, const std::string& text,
                    std::int32_t colour) {
    InterfaceRecord record = RowText(page, RowX, y, 2 * RowX, text, colour);
    record.widthMode = ParentLess;
    return record;
}

class PanelFiles {
public:
    PanelFiles() { m_files.resize(Panels::Count); }
    InterfaceRecord& set(std::int32_t file, InterfaceRecord record) {
        m_files[static_cast<std::size_t>(file)] = std::move(record);
        m_made.push_back(file);
        return m_files[static_cast<std::size_t>(file)];
    }
    // Every file made exactly once.
    std::vector<InterfaceRecord> take() {
        std::vector<bool> seen(m_files.size(), false);
        for (const std::int32_t file : m_made) {
            if (seen[static_cast<std::size_t>(file)]) Fail("file %d made twice", file);
            seen[static_cast<std::size_t>(file)] = true;
        }
        if (static_cast<std::int32_t>(m_made.size()) != Panels::Count)
            Fail("%d files made", static_cast<std::int32_t>(m_made.size()));
        return std::move(m_files);
    }

private:
    [[noreturn]] static void Fail(const char* format, std::int32_t value) {
        std::fprintf(stderr, "sampleworld: panels: ");
        std::fprintf(stderr, format, value);
        std::fprintf(stderr, "\n");
        std::abort();
    }
    std::vector<InterfaceRecord> m_files;
    std::vector<std::int32_t> m_made;
};

// A title at y and count empty rows under it, from the title's file on;
// the y under them.
// A page under the buttons, as large as the slot leaves (its size modes are
// set once all files are made).
InterfaceRecord PageLayer() {
    return Placed(Layer, Panels::Root, 0, PageY, 0, PageY);
}

std::int32_t AddSection(PanelFiles& files, std::int32_t page, std::int32_t title,
                        const std::string& text, std::int32_t rows, std::int32_t y) {
    files.set(title, Row(page, y, text, TitleColour));
    for (std::int32_t row = 0; row < rows; ++row)
        files.set(title + 1 + row, Row(page, y + (row + 1) * RowHeight, "", RowColour));
    return y + (rows + 1) * RowHeight + SectionGap;
}

void AddFriendsPage(PanelFiles& files) {
    constexpr std::int32_t Page = Panels::FriendsPage;
    std::int32_t y =
        AddSection(files, Page, Panels::FriendsTitle, "Friends", Panels::FriendRows, 0);
    // Until the first list comes, no channel and no clan.
    y = AddSection(files, Page, Panels::ChannelTitle, "No channel", Panels::ChannelRows, y);
    AddSection(files, Page, Panels::ClanTitle, "No clan", Panels::ClanRows, y);
    files.set(Panels::FriendsPage, PageLayer()).listeners[OnLoad] = {
        Ids::Script::FriendsLoad,  tarnwick::ScriptEvent::ComponentId,
        Panels::id(Panels::FirstFriendRow), Panels::FriendRows,
        Panels::id(Panels::ChannelTitle),   Panels::ChannelRows,
        Panels::id(Panels::ClanTitle),      Panels::ClanRows};
}

void AddTradePage(PanelFiles& files) {
    constexpr std::int32_t Page = Panels::TradePage;
    std::int32_t y =
        AddSection(files, Page, Panels::SlotsTitle, "Your offers", Panels::SlotRows, 0);
    y = AddSection(files, Page, Panels::ListTitle, "On offer, cheapest first", Panels::ListRows, y);
    files.set(Panels::PriceLine, Row(Page, y, "", TitleColour));
    files.set(Panels::TradePage, PageLayer()).listeners[OnTimer] = {
        Ids::Script::TradeTimer,   Panels::id(Panels::FirstSlotRow),
        Panels::SlotRows,          Panels::id(Panels::FirstListRow),
        Panels::ListRows,          Panels::id(Panels::PriceLine),
        SampleWorldIds::Obj::Coins};
}

void AddRanksPage(PanelFiles& files) {
    constexpr std::int32_t Page = Panels::RanksPage;
    InterfaceRecord& back =
        files.set(Panels::LookupBack, Placed(Rectangle, Page, RowX, 0, LookupWidth, ButtonHeight));
    back.filled = true;
    back.colour = LookupBackColour;
    InterfaceRecord& button =
        files.set(Panels::LookupButton,
                  RowText(Page, RowX, 1, LookupWidth, "Look me up", ButtonColour, AlignCentre));
    button.listeners[OnClick] = {Ids::Script::HiscoreLookup, Panels::HiscoreTable};
    std::int32_t y = ButtonHeight + SectionGap;
    files.set(Panels::StateLine, Row(Page, y, "", TitleColour));
    files.set(Panels::OverallLine, Row(Page, y + RowHeight, "", TitleColour));
    y += 2 * RowHeight + SectionGap;
    for (std::int32_t skill = 0; skill < Ids::Skill::Count; ++skill) {
        const std::int32_t rowY = y + skill * RowHeight;
        files.set(Panels::FirstRankName + skill,
                  RowText(Page, RowX, rowY, RankNameWidth, SkillNames[skill], RowColour));
        InterfaceRecord& rank = files.set(
            Panels::FirstRank + skill, RowText(Page, 0, rowY, RankWidth, "", RowColour, AlignRight));
        rank.xMode = FromFarEdge;
        rank.rawX = RowX;
    }
    InterfaceRecord& page = files.set(Page, PageLayer());
    page.listeners[OnTimer] = {Ids::Script::HiscoreTimer, Panels::id(Panels::StateLine),
                               Panels::id(Panels::OverallLine), Panels::id(Panels::FirstRank),
                               Ids::Skill::Count};
}

std::vector<InterfaceRecord> PanelsInterface() {
    PanelFiles files;
    InterfaceRecord& root =
        files.set(Panels::Root, Placed(Layer, InterfaceRecord::Root, 0, 0, 0, 0));
    root.widthMode = ParentLess;
    root.heightMode = ParentLess;
    for (std::int32_t page = 0; page < Panels::PageCount; ++page) {
        const std::int32_t x = RowX + page * ButtonStep;
        InterfaceRecord& button = files.set(Panels::FirstButton + page,
                                            RowText(Panels::Root, x, ButtonY + 1, ButtonWidth,
                                                    PageNames[page], ButtonColour, AlignCentre));
        // The side panel's tab script: the chosen page and mark shown.
        button.listeners[OnClick] = {Ids::Script::TabClick, Panels::id(Panels::FirstPage),
                                     Panels::id(Panels::FirstMark), Panels::PageCount, page};
        InterfaceRecord& mark =
            files.set(Panels::FirstMark + page,
                      Placed(Rectangle, Panels::Root, x, ButtonY, ButtonWidth, ButtonHeight));
        mark.colour = MarkColour;
        mark.hidden = page != 0;
    }
    AddFriendsPage(files);
    AddTradePage(files);
    AddRanksPage(files);
    std::vector<InterfaceRecord> panels = files.take();
    for (std::int32_t page = 0; page < Panels::PageCount; ++page) {
        InterfaceRecord& layer = panels[static_cast<std::size_t>(Panels::FirstPage + page)];
        layer.widthMode = ParentLess;
        layer.heightMode = ParentLess;
        layer.hidden = page != 0;
    }
    return panels;
}

}  // namespace samplepanels

void AddSamplePanels(const RegionMap&, SampleWorldContent& content) {
    content.interfaces[SampleWorldIds::Interface::Panels] = samplepanels::PanelsInterface();
    content.sprites[SampleWorldIds::Sprite::PanelsTab] = PanelsTabSprite();
    sampleui::AddDataScripts(content, samplepanels::ScriptFiles);
}

}  // namespace mrth::test
