// The sample world's highlight button: a small interface of its own at the
// chat box's top right, which the game server opens in the chat box after
// the login. Its onLoad styles slot 0 of the NPC-type and tile kinds,
// saved; a click highlights the villager's type (outlined in the view) and
// a tile near the start (filled in the view and on the minimap).
// The store writes saved keys to the user's Highlights folder, so a new
// login shows them again once the button has styled the slot.
#include <vector>

#include "cachebuilder/SampleRegion.h"
#include "gameserver/InterfacePacketEncoder.h"
#include "sampleworld/SampleInterfaceParts.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"
#include "sampleworld/SampleWorldPackets.h"

namespace mrth::test {
// Its own namespace: the sample world's sources share one unity build.
namespace highlightbutton {
namespace {

using Ids = SampleWorldIds;
using Highlights = SampleWorldIds::Highlights;
using namespace sampleui;

// From the chat box's right edge and its top.
constexpr std::int32_t ButtonX = 12;
constexpr std::int32_t ButtonY = 8;
constexpr std::int32_t ButtonWidth = 104;
constexpr std::int32_t ButtonHeight = 22;
constexpr std::int32_t ButtonColour = 0x3A2E1E;
constexpr std::int32_t ButtonTransparency = 64;
constexpr std::int32_t LabelColour = 0xFFE080;
constexpr std::int32_t Centred = 1;

// The styles: a yellow outline round the villager, the tile filled half
// red with an edge. Flag bits: 1 model outline, 2 tile outline, 8 tile
// fill, 0x40 saved.
constexpr std::int32_t NpcColour = 0xFFE000;
constexpr std::int32_t OutlineWidth = 2;
constexpr std::int32_t NpcFlags = 0x01 | 0x40;
constexpr std::int32_t TileColour = 0xE03020;
constexpr std::int32_t TileAlpha = 128;
constexpr std::int32_t TileFlags = 0x02 | 0x08 | 0x40;

// Packet 61's kind of sub-interface: an overlay, not modal.
constexpr int OverlayType = 1;

constexpr std::int32_t HighlightedTile() {
    return (SampleRegionBaseX + Highlights::TileX) << 14 | (SampleRegionBaseY + Highlights::TileY);
}

std::vector<InterfaceRecord> ButtonInterface() {
    InterfaceRecord button;
    button.type = Rectangle;
    button.rawX = ButtonX;
    button.xMode = FromFarEdge;
    button.rawY = ButtonY;
    button.rawWidth = ButtonWidth;
    button.rawHeight = ButtonHeight;
    button.filled = true;
    button.colour = ButtonColour;
    button.transparency = ButtonTransparency;
    button.listeners[OnLoad] = {Highlights::LoadScript, Highlights::Slot, NpcColour, OutlineWidth,
                                NpcFlags,           TileColour,      TileAlpha, TileFlags};
    button.listeners[OnClick] = {Highlights::ClickScript, Ids::Npc::Villager, HighlightedTile(),
                                 Highlights::Slot, Ids::Sound::Click};

    InterfaceRecord label = button;
    label.type = Text;
    label.filled = false;
    label.transparency = 0;
    label.listeners = {};
    label.colour = LabelColour;
    label.fontId = TextFont;
    label.text = "Highlight";
    label.textXAlign = Centred;
    label.textYAlign = Centred;
    return {button, label};
}

}  // namespace
}  // namespace highlightbutton

void AddSampleHighlights(const RegionMap&, SampleWorldContent& content) {
    using namespace highlightbutton;
    using Highlights = SampleWorldIds::Highlights;
    content.interfaces[Highlights::Interface] = ButtonInterface();
    sampleui::AddDataScript(content, Highlights::LoadScript, "", "scripts/highlight_load.asm");
    sampleui::AddDataScript(content, Highlights::ClickScript, "", "scripts/highlight_click.asm");
}

ServerPacket SampleWorldHighlightButton() {
    using Screen = SampleWorldIds::Screen;
    return serverpacket::openInterface(highlightbutton::OverlayType, Screen::id(Screen::ChatBox),
                                       SampleWorldIds::Highlights::Interface);
}

}  // namespace mrth::test
