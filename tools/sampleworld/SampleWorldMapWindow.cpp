// The world-map window the game server opens over the game view's top
// left (in the screen's root, so that it draws above the view): the map of
// the area the player is in (content type 1400), the area's overview
// beside it (1401) and a status line under the map, which the script every
// map element's hover runs (data/scripts/worldmap_hover.asm) fills with
// the element's name. Small enough to leave the villager at the well in
// view.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cachebuilder/ScriptAssembler.h"
#include "sampleworld/SampleScreenSprites.h"
#include "sampleworld/SampleWorldData.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
// Its own namespace: the sample world's kinds share one unity build.
namespace worldmapwindow {
namespace {

using MapIds = SampleWorldIds::WorldMap;

enum Type : std::int32_t { Layer = 0, Rectangle = 3, Text = 4 };
constexpr std::int32_t ParentLess = 1;  // size mode: the parent's size less the raw size

// The window's measures (pixels), from the canvas's top left.
constexpr std::int32_t WindowX = 8;
constexpr std::int32_t WindowY = 8;
constexpr std::int32_t Margin = 4;
constexpr std::int32_t OverviewSide = 80;
constexpr std::int32_t StatusHeight = 16;
constexpr std::int32_t WindowWidth = Margin + MapIds::MapWidth + Margin + OverviewSide + Margin;
constexpr std::int32_t WindowHeight =
    Margin + MapIds::MapHeight + Margin + StatusHeight + Margin;

// The game screen's text font (the loading cache's font group).
constexpr std::int32_t TextFont = 203;
constexpr std::int32_t StatusColour = 0xFFFFFF;

// Trigger 15's default script, found by this group name for any element.
constexpr const char* HoverScriptName = "-497";
constexpr const char* HoverScriptFile = "scripts/worldmap_hover.asm";

InterfaceRecord Placed(Type type, std::int32_t parent, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t height) {
    InterfaceRecord record;
    record.type = type;
    record.parent = parent;
    record.rawX = x;
    record.rawY = y;
    record.rawWidth = width;
    record.rawHeight = height;
    return record;
}

std::vector<InterfaceRecord> Window() {
    std::vector<InterfaceRecord> files(MapIds::Count);
    InterfaceRecord& root = files[MapIds::Root] =
        Placed(Layer, InterfaceRecord::Root, WindowX, WindowY, WindowWidth, WindowHeight);
    // The view under the window takes no press or menu entry from it.
    root.noClickThrough = true;
    InterfaceRecord& background = files[MapIds::Background] = Placed(Rectangle, MapIds::Root, 0, 0, 0, 0);
    background.widthMode = ParentLess;
    background.heightMode = ParentLess;
    background.filled = true;
    background.colour = ScreenPanelColour;
    files[MapIds::Map] =
        Placed(Layer, MapIds::Root, Margin, Margin, MapIds::MapWidth, MapIds::MapHeight);
    files[MapIds::Map].contentType = 1400;
    files[MapIds::Overview] = Placed(Layer, MapIds::Root, Margin + MapIds::MapWidth + Margin, Margin,
                                  OverviewSide, OverviewSide);
    files[MapIds::Overview].contentType = 1401;
    InterfaceRecord& status =
        files[MapIds::Status] = Placed(Text, MapIds::Root, Margin, Margin + MapIds::MapHeight + Margin,
                                    MapIds::MapWidth, StatusHeight);
    status.fontId = TextFont;
    status.colour = StatusColour;
    return files;
}

}  // namespace
}  // namespace worldmapwindow

void AddSampleWorldMapWindow(const RegionMap&, SampleWorldContent& content) {
    using namespace worldmapwindow;
    content.interfaces[MapIds::Interface] = Window();
    const std::string_view text = SampleWorldDataFile(HoverScriptFile);
    std::string error;
    if (text.empty() || AssembleScript(text, error).empty()) {
        std::fprintf(stderr, "sampleworld: %s: %s\n", HoverScriptFile,
                     text.empty() ? "no such file" : error.c_str());
        std::abort();
    }
    content.scripts.push_back({MapIds::HoverScript, HoverScriptName, std::string(text)});
}

}  // namespace mrth::test
