#include "tarnwick/morvith3/world/SceneServices.h"

#include "tarnwick/morvith3/scene/Rasteriser3D.h"

namespace mrth::tarnwick {

void SceneServices::initTables() {
    Rasteriser3D::initTables();
}

void SceneServices::setBrightness(double exponent) {
    Rasteriser3D::setBrightness(exponent);
}

}  // namespace mrth::tarnwick
