// The sample world's game screen, the root interface the game server opens
// after a login. The root fills the canvas (size modes 1, raw 0); in it the
// game view fills what the side panel (right, full height) and the chat box
// (bottom, left of the panel) leave, so the three tile the canvas at every
// size and a resize lays them out again. The panels are filled; the view is
// not: the scene is drawn under the 2D layer, which must leave it clear.
//
// The chat box shows the newest chat lines over a text field that sends a
// line as public chat; the side panel holds the minimap and its compass,
// three tabs and the panels they show: the inventory's 28 slots, the skill
// levels, and a slot for the panels to come (its tab and panel hidden; the
// server opens an interface in it). Its scripts (data/scripts, one file a
// script) make the chat lines, the field and the slots when it opens and
// fill them as the chat, the inventory and the skills change.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "cachebuilder/MinimapSprites.h"
#include "sampleworld/SampleInterfaceParts.h"
#include "sampleworld/SampleScreenSprites.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"
#include "tarnwick/morvith3/script/ScriptEvent.h"

namespace mrth::test {
// Named: the sample world's files share unity batches.
namespace samplescreen {
namespace {

using Ids = SampleWorldIds;
using Screen = SampleWorldIds::Screen;
using namespace sampleui;

// The screen's measures (pixels). The side panel's width and the chat
// box's height are what the game view leaves to them; the smallest canvas
// (765 x 503) still holds the side panel's contents.
constexpr std::int32_t SideWidth = Screen::SideWidth;
constexpr std::int32_t ChatHeight = Screen::ChatHeight;
constexpr auto Edge = static_cast<std::int32_t>(ScreenFrameSize::Edge);
constexpr std::int32_t ChatLinesX = 12;
constexpr std::int32_t ChatLinesY = 8;
constexpr std::int32_t ChatLineHeight = 16;
constexpr std::int32_t ChatInputY = 124;
constexpr std::int32_t ChatInputHeight = 18;
// The longest chat line the field takes (public chat's text).
constexpr std::int32_t LongestChatLine = 80;
constexpr std::int32_t OverlayWidth = 110;
constexpr std::int32_t OverlayHeight = 40;
constexpr std::int32_t MinimapX = 54;
constexpr std::int32_t CompassX = 6;
constexpr std::int32_t MapY = 8;
constexpr std::int32_t TabX = 10;
constexpr std::int32_t TabY = 164;
constexpr std::int32_t TabStep = 46;
constexpr std::int32_t PanelX = 9;
constexpr std::int32_t PanelY = 204;
constexpr std::int32_t PanelWidth = 192;
constexpr std::int32_t PanelHeight = 260;
constexpr std::int32_t GridX = 12;
constexpr std::int32_t GridY = 4;
constexpr std::int32_t GridColumns = 4;
constexpr auto CellWidth = static_cast<std::int32_t>(ScreenFrameSize::SlotCellWidth);
constexpr auto CellHeight = static_cast<std::int32_t>(ScreenFrameSize::SlotCellHeight);
constexpr auto InsetX = static_cast<std::int32_t>(ScreenFrameSize::SlotInsetX);
constexpr auto InsetY = static_cast<std::int32_t>(ScreenFrameSize::SlotInsetY);
constexpr std::int32_t SkillRowY = 10;
constexpr std::int32_t SkillRowStep = 24;
constexpr std::int32_t SkillNameX = 10;
constexpr std::int32_t SkillNameWidth = 110;
constexpr std::int32_t SkillValueWidth = 62;
constexpr std::int32_t SkillValueX = PanelWidth - SkillValueWidth - 10;

constexpr std::int32_t InputColour = 0x14110C;
constexpr std::int32_t TabMarkColour = 0xE0B050;
constexpr std::int32_t SkillNameColour = 0xE8D8A8;
constexpr std::int32_t SkillValueColour = 0xFFFFFF;

// The listener argument the client turns into the component's id.
constexpr std::int32_t EventComponentId = tarnwick::ScriptEvent::ComponentId;

// The scripts and their files in data/scripts.
constexpr DataScriptFile ScriptFiles[] = {
    {Ids::Script::ChatLinesLoad, "scripts/chat_lines_load.asm"},
    {Ids::Script::ChatTransmit, "scripts/chat_transmit.asm"},
    {Ids::Script::ChatInputLoad, "scripts/chat_input_load.asm"},
    {Ids::Script::ChatSubmit, "scripts/chat_submit.asm"},
    {Ids::Script::TabClick, "scripts/tab_click.asm"},
    {Ids::Script::InventoryLoad, "scripts/inventory_load.asm"},
    {Ids::Script::InventoryTransmit, "scripts/inventory_transmit.asm"},
    {Ids::Script::StatsTransmit, "scripts/stats_transmit.asm"},
};

// The files in Screen's order; each add checks that it lands on its index.
// Room for all of them is kept from the start: a file's record is filled
// in through the reference add gives.
class ScreenFiles {
public:
    ScreenFiles() { m_files.reserve(Screen::Count); }
    InterfaceRecord& add(std::int32_t file, InterfaceRecord record) {
        if (static_cast<std::int32_t>(m_files.size()) != file) {
            std::fprintf(stderr, "sampleworld: screen file %d made as file %zu\n", file,
                         m_files.size());
            std::abort();
        }
        return m_files.emplace_back(std::move(record));
    }
    std::vector<InterfaceRecord> take() { return std::move(m_files); }

private:
    std::vector<InterfaceRecord> m_files;
};

enum class FrameEnds { LeftAndRight, TopAndBottom };

// The record turned over its diagonal: x for y, width for height.
InterfaceRecord Transposed(InterfaceRecord record) {
    std::swap(record.rawX, record.rawY);
    std::swap(record.rawWidth, record.rawHeight);
    std::swap(record.xMode, record.yMode);
    std::swap(record.widthMode, record.heightMode);
    return record;
}

// A panel's frame: four files from first, drawing four sprites from
// firstSprite. With ends left and right: the left end (endLength tall), the
// top and bottom edges tiling across between the ends, the right end; with
// ends top and bottom the same turned over (the sides tile down).
void AddFrame(ScreenFiles& files, std::int32_t parent, std::int32_t first, std::int32_t firstSprite,
              FrameEnds ends, std::int32_t endLength) {
    InterfaceRecord pieces[] = {SpriteOf(firstSprite, parent, 0, 0, Edge, endLength),
                                SpriteOf(firstSprite + 1, parent, Edge, 0, 2 * Edge, Edge),
                                SpriteOf(firstSprite + 2, parent, Edge, 0, 2 * Edge, Edge),
                                SpriteOf(firstSprite + 3, parent, 0, 0, Edge, endLength)};
    for (InterfaceRecord* edge : {&pieces[1], &pieces[2]}) {
        edge->widthMode = ParentLess;
        edge->tiling = true;
    }
    pieces[2].yMode = FromFarEdge;
    pieces[3].xMode = FromFarEdge;
    for (std::int32_t i = 0; i < 4; ++i) {
        const InterfaceRecord& piece = pieces[i];
        files.add(first + i, ends == FrameEnds::LeftAndRight ? piece : Transposed(piece));
    }
}

void AddChatBox(ScreenFiles& files) {
    InterfaceRecord& box =
        files.add(Screen::ChatBox, Placed(Layer, Screen::Root, 0, 0, SideWidth, ChatHeight));
    box.widthMode = ParentLess;
    box.yMode = FromFarEdge;
    files.add(Screen::ChatBackground, Filling(Screen::ChatBox));
    AddFrame(files, Screen::ChatBox, Screen::ChatLeftFrame, Ids::Sprite::ChatLeftFrame,
             FrameEnds::LeftAndRight, ChatHeight);

    InterfaceRecord& lines = files.add(
        Screen::ChatLines, Placed(Layer, Screen::ChatBox, ChatLinesX, ChatLinesY, 2 * ChatLinesX,
                                  Screen::ChatLineCount * ChatLineHeight));
    lines.widthMode = ParentLess;
    lines.listeners[OnLoad] = {Ids::Script::ChatLinesLoad, EventComponentId, Screen::ChatLineCount,
                               ChatLineHeight, TextFont};

    InterfaceRecord& back =
        files.add(Screen::ChatInputBack, Placed(Rectangle, Screen::ChatBox, ChatLinesX - 2,
                                                ChatInputY, 2 * ChatLinesX - 4, ChatInputHeight));
    back.widthMode = ParentLess;
    back.filled = true;
    back.colour = InputColour;
    InterfaceRecord& input =
        files.add(Screen::ChatInput, Placed(Layer, Screen::ChatBox, ChatLinesX + 2, ChatInputY + 1,
                                            2 * ChatLinesX + 4, ChatInputHeight - 2));
    input.widthMode = ParentLess;
    input.listeners[OnLoad] = {Ids::Script::ChatInputLoad, EventComponentId, TextFont,
                               LongestChatLine};
}

void AddSidePanel(ScreenFiles& files) {
    InterfaceRecord& side =
        files.add(Screen::SidePanel, Placed(Layer, Screen::Root, 0, 0, SideWidth, 0));
    side.xMode = FromFarEdge;
    side.heightMode = ParentLess;
    files.add(Screen::SideBackground, Filling(Screen::SidePanel));
    AddFrame(files, Screen::SidePanel, Screen::SideTopFrame, Ids::Sprite::SideTopFrame,
             FrameEnds::TopAndBottom, SideWidth);

    // The minimap and its compass, each shaped by its mask sprite's disc.
    constexpr auto MinimapSide = static_cast<std::int32_t>(SampleMinimapSide);
    constexpr auto CompassSide = static_cast<std::int32_t>(SampleCompassSide);
    InterfaceRecord& minimap = files.add(
        Screen::Minimap, SpriteOf(static_cast<std::int32_t>(SampleMinimapMaskGroup),
                                  Screen::SidePanel, MinimapX, MapY, MinimapSide, MinimapSide));
    minimap.contentType = 1338;
    InterfaceRecord& compass = files.add(
        Screen::Compass, SpriteOf(static_cast<std::int32_t>(SampleCompassMaskGroup),
                                  Screen::SidePanel, CompassX, MapY, CompassSide, CompassSide));
    compass.contentType = 1339;

    // Each tab shows its panel and mark, hides the others' and clicks.
    constexpr auto TabWidth = static_cast<std::int32_t>(ScreenFrameSize::TabWidth);
    constexpr auto TabHeight = static_cast<std::int32_t>(ScreenFrameSize::TabHeight);
    constexpr std::int32_t TabIcons[Screen::TabCount] = {Ids::Sprite::InventoryTab,
                                                         Ids::Sprite::StatsTab,
                                                         Ids::Sprite::PanelsTab};
    for (std::int32_t tab = 0; tab < Screen::TabCount; ++tab) {
        InterfaceRecord& button = files.add(
            Screen::FirstTab + tab, SpriteOf(TabIcons[tab], Screen::SidePanel, TabX + tab * TabStep,
                                             TabY, TabWidth, TabHeight));
        button.listeners[OnClick] = {Ids::Script::TabClick, Screen::id(Screen::FirstPanel),
                                     Screen::id(Screen::FirstTabMark), Screen::TabCount, tab,
                                     Ids::Sound::Click};
        button.hidden = Screen::FirstPanel + tab == Screen::PanelSlot;
    }
    for (std::int32_t tab = 0; tab < Screen::TabCount; ++tab) {
        InterfaceRecord& mark = files.add(
            Screen::FirstTabMark + tab,
            Placed(Rectangle, Screen::SidePanel, TabX + tab * TabStep, TabY, TabWidth, TabHeight));
        mark.colour = TabMarkColour;
        mark.hidden = tab != 0;
    }

    InterfaceRecord& inventory =
        files.add(Screen::InventoryPanel,
                  Placed(Layer, Screen::SidePanel, PanelX, PanelY, PanelWidth, PanelHeight));
    inventory.listeners[OnLoad] = {Ids::Script::InventoryLoad,
                                   EventComponentId,
                                   Ids::Inv::CarriedSlots,
                                   GridColumns,
                                   CellWidth,
                                   CellHeight,
                                   GridX + InsetX,
                                   GridY + InsetY};
    inventory.listeners[OnInvTransmit] = {Ids::Script::InventoryTransmit, EventComponentId,
                                          Ids::Inv::Carried, Ids::Inv::CarriedSlots};
    inventory.triggers[InvTriggers] = {Ids::Inv::Carried};
    InterfaceRecord& stats = files.add(Screen::StatsPanel, Placed(Layer, Screen::SidePanel, PanelX,
                                                                  PanelY, PanelWidth, PanelHeight));
    stats.hidden = true;
    stats.listeners[OnStatTransmit] = {Ids::Script::StatsTransmit,
                                       Screen::id(Screen::FirstSkillValue), Ids::Skill::Count};
    InterfaceRecord& slot = files.add(Screen::PanelSlot, Placed(Layer, Screen::SidePanel, PanelX,
                                                                PanelY, PanelWidth, PanelHeight));
    slot.hidden = true;

    constexpr std::int32_t Rows = Ids::Inv::CarriedSlots / GridColumns;
    InterfaceRecord& grid = files.add(
        Screen::InventoryGrid, SpriteOf(Ids::Sprite::InventorySlot, Screen::InventoryPanel, GridX,
                                        GridY, GridColumns * CellWidth, Rows * CellHeight));
    grid.tiling = true;

    for (std::int32_t skill = 0; skill < Ids::Skill::Count; ++skill) {
        files.add(
            Screen::FirstSkillName + skill,
            TextOf(Screen::StatsPanel, SkillNameX, SkillRowY + skill * SkillRowStep,
                   SkillNameWidth, ChatLineHeight, SkillNames[skill], SkillNameColour, AlignLeft));
    }
    for (std::int32_t skill = 0; skill < Ids::Skill::Count; ++skill) {
        files.add(Screen::FirstSkillValue + skill,
                  TextOf(Screen::StatsPanel, SkillValueX, SkillRowY + skill * SkillRowStep,
                         SkillValueWidth, ChatLineHeight, "", SkillValueColour, AlignRight));
    }
}

std::vector<InterfaceRecord> GameScreen() {
    ScreenFiles files;
    InterfaceRecord& root =
        files.add(Screen::Root, Placed(Layer, InterfaceRecord::Root, 0, 0, 0, 0));
    root.widthMode = ParentLess;
    root.heightMode = ParentLess;
    InterfaceRecord& view =
        files.add(Screen::GameView, Placed(Layer, Screen::Root, 0, 0, SideWidth, ChatHeight));
    view.widthMode = ParentLess;
    view.heightMode = ParentLess;
    view.contentType = 1337;
    // "Fps:" and "Mem:" at the view's top right while the player has
    // DisplayFps on (the view draws none of its children).
    InterfaceRecord& overlay =
        files.add(Screen::DebugOverlay,
                  Placed(Layer, Screen::Root, SideWidth, 0, OverlayWidth, OverlayHeight));
    overlay.xMode = FromFarEdge;
    overlay.contentType = 1336;
    AddChatBox(files);
    AddSidePanel(files);
    std::vector<InterfaceRecord> screen = files.take();
    if (static_cast<std::int32_t>(screen.size()) != Screen::Count) {
        std::fprintf(stderr, "sampleworld: the screen has %zu files, not %d\n", screen.size(),
                     Screen::Count);
        std::abort();
    }
    return screen;
}

void AddScreenSprites(SampleWorldContent& content) {
    constexpr auto Chat = static_cast<std::uint32_t>(ChatHeight);
    constexpr auto Side = static_cast<std::uint32_t>(SideWidth);
    content.sprites[Ids::Sprite::ChatLeftFrame] = ChatLeftFrameSprite(Chat);
    content.sprites[Ids::Sprite::ChatTopFrame] = ChatTopFrameSprite();
    content.sprites[Ids::Sprite::ChatBottomFrame] = ChatBottomFrameSprite();
    content.sprites[Ids::Sprite::ChatRightFrame] = ChatRightFrameSprite(Chat);
    content.sprites[Ids::Sprite::SideTopFrame] = SideTopFrameSprite(Side);
    content.sprites[Ids::Sprite::SideLeftFrame] = SideLeftFrameSprite();
    content.sprites[Ids::Sprite::SideRightFrame] = SideRightFrameSprite();
    content.sprites[Ids::Sprite::SideBottomFrame] = SideBottomFrameSprite(Side);
    content.sprites[Ids::Sprite::InventorySlot] = InventorySlotSprite();
    content.sprites[Ids::Sprite::InventoryTab] = InventoryTabSprite();
    content.sprites[Ids::Sprite::StatsTab] = StatsTabSprite();
}

void AddScreenScripts(SampleWorldContent& content) {
    AddDataScripts(content, ScriptFiles);
}

}  // namespace
}  // namespace samplescreen

void AddSampleInterfaces(const RegionMap&, SampleWorldContent& content) {
    content.interfaces[SampleWorldIds::Interface::GameScreen] = samplescreen::GameScreen();
    samplescreen::AddScreenSprites(content);
    samplescreen::AddScreenScripts(content);
}

}  // namespace mrth::test
