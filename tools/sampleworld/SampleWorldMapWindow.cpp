// The world-map window the game server opens over the game view's bottom
// right corner (in the screen's root, so that it draws above the view): the
// map of the area the player is in (content type 1400), the area's overview
// beside it (1401) and a status line under the map, which the script every
// map element's hover runs (data/scripts/worldmap_hover.asm) fills with
// the element's name. There it covers only ground near the camera: the
// player stands in the view's middle and the villager at the well west of
// him, whatever the window's size.
#include <vector>

#include "sampleworld/SampleInterfaceParts.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
// Its own namespace: the sample world's kinds share one unity build.
namespace worldmapwindow {
namespace {

using MapIds = SampleWorldIds::WorldMap;
using namespace sampleui;

// The window's measures (pixels); its gap to the view's right and bottom
// edges, which the side panel and the chat box make.
constexpr std::int32_t ViewGap = 8;
constexpr std::int32_t WindowRight = SampleWorldIds::Screen::SideWidth + ViewGap;
constexpr std::int32_t WindowBottom = SampleWorldIds::Screen::ChatHeight + ViewGap;
constexpr std::int32_t Margin = 4;
constexpr std::int32_t OverviewSide = 80;
constexpr std::int32_t StatusHeight = 16;
constexpr std::int32_t WindowWidth = Margin + MapIds::MapWidth + Margin + OverviewSide + Margin;
constexpr std::int32_t WindowHeight =
    Margin + MapIds::MapHeight + Margin + StatusHeight + Margin;

constexpr std::int32_t StatusColour = 0xFFFFFF;

// Trigger 15's default script, found by this group name for any element.
constexpr const char* HoverScriptName = "-497";
constexpr const char* HoverScriptFile = "scripts/worldmap_hover.asm";

std::vector<InterfaceRecord> Window() {
    std::vector<InterfaceRecord> files(MapIds::Count);
    InterfaceRecord& root = files[MapIds::Root] =
        Placed(Layer, InterfaceRecord::Root, WindowRight, WindowBottom, WindowWidth, WindowHeight);
    root.xMode = FromFarEdge;
    root.yMode = FromFarEdge;
    // The view under the window takes no press or menu entry from it.
    root.noClickThrough = true;
    files[MapIds::Background] = Filling(MapIds::Root);
    files[MapIds::Map] =
        Placed(Layer, MapIds::Root, Margin, Margin, MapIds::MapWidth, MapIds::MapHeight);
    files[MapIds::Map].contentType = 1400;
    files[MapIds::Overview] = Placed(Layer, MapIds::Root, Margin + MapIds::MapWidth + Margin, Margin,
                                  OverviewSide, OverviewSide);
    files[MapIds::Overview].contentType = 1401;
    files[MapIds::Status] = TextOf(MapIds::Root, Margin, Margin + MapIds::MapHeight + Margin,
                                   MapIds::MapWidth, StatusHeight, "", StatusColour);
    return files;
}

}  // namespace
}  // namespace worldmapwindow

void AddSampleWorldMapWindow(const RegionMap&, SampleWorldContent& content) {
    using namespace worldmapwindow;
    content.interfaces[MapIds::Interface] = Window();
    sampleui::AddDataScript(content, MapIds::HoverScript, HoverScriptName, HoverScriptFile);
}

}  // namespace mrth::test
