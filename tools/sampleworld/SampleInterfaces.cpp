// The sample world's interfaces: for now one root layer holding the game
// view over the whole canvas (size modes 1 with raw size 0: the parent's
// size), which the game server opens after a login, and over it the debug
// overlay ("Fps:" and "Mem:" at the top right while "DisplayFps" is on).
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
namespace {

constexpr std::int32_t LayerType = 0;
constexpr std::int32_t FpsOverlayContent = 1336;
constexpr std::int32_t GameViewContent = 1337;
constexpr std::int32_t ParentSize = 1;

InterfaceRecord Filling(std::int32_t parent) {
    InterfaceRecord layer;
    layer.type = LayerType;
    layer.parent = parent;
    layer.widthMode = ParentSize;
    layer.heightMode = ParentSize;
    return layer;
}

}  // namespace

void AddSampleInterfaces(const RegionMap&, SampleWorldContent& content) {
    std::vector<InterfaceRecord>& view = content.interfaces[SampleWorldIds::Interface::GameView];
    view.push_back(Filling(InterfaceRecord::Root));
    InterfaceRecord& game = view.emplace_back(Filling(0));
    game.contentType = GameViewContent;
    InterfaceRecord& overlay = view.emplace_back(Filling(0));
    overlay.contentType = FpsOverlayContent;
}

}  // namespace mrth::test
