#pragma once
// The subsystems the loading stages call, one object each. A default-built
// set holds each subsystem's implementation where it exists and otherwise
// its seam, which does nothing; the title screen and the world map are the
// client's own. Tests put recording fakes in their place.

#include <memory>

#include "tarnwick/morvith3/interface/InterfaceServices.h"
#include "tarnwick/morvith3/world/ConfigDefinitionServices.h"
#include "tarnwick/morvith3/world/DefinitionServices.h"
#include "tarnwick/morvith3/world/FontServices.h"
#include "tarnwick/morvith3/world/GpuRendererServices.h"
#include "tarnwick/morvith3/world/PacketDataTable.h"
#include "tarnwick/morvith3/world/SceneServices.h"
#include "tarnwick/morvith3/world/TitleScreenServices.h"
#include "tarnwick/morvith3/world/WorldMapServices.h"

namespace mrth::tarnwick {

struct LoadingSubsystems {
    std::unique_ptr<SceneServices> scene = std::make_unique<SceneServices>();
    // The client puts its own world-map services here when it is made.
    std::unique_ptr<WorldMapServices> worldMap;
    std::unique_ptr<FontServices> fonts = std::make_unique<FontServices>();
    // The client puts its own title screen here when it is made.
    std::unique_ptr<TitleScreenServices> titleScreen;
    std::unique_ptr<InterfaceServices> interfaces = std::make_unique<InterfaceServices>();
    std::unique_ptr<DefinitionServices> definitions = std::make_unique<ConfigDefinitionServices>();
    std::unique_ptr<GpuRendererServices> renderer = std::make_unique<GpuRendererServices>();
    std::unique_ptr<PacketDataTable> packetData = std::make_unique<PacketDataTable>();
};

}  // namespace mrth::tarnwick
