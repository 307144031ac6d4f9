#include "tarnwick/morvith3/world/SceneServices.h"

#include "tarnwick/morvith3/scene/Rasteriser3D.h"
#include "tarnwick/morvith3/scene/Scene.h"

namespace mrth::tarnwick {

std::unique_ptr<Scene> SceneServices::createScene(std::int32_t planes, std::int32_t width,
                                                  std::int32_t height, std::int32_t drawDistance) {
    return std::make_unique<Scene>(planes, width, height, drawDistance);
}

void SceneServices::initTables() {
    Rasteriser3D::initTables();
}

void SceneServices::setBrightness(double exponent) {
    Rasteriser3D::setBrightness(exponent);
}

}  // namespace mrth::tarnwick
