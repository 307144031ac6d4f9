// Placeholder bodies until the scene drawing lands beside this file.
#include "tarnwick/morvith3/scene/Scene.h"

namespace mrth::tarnwick {

void Scene::draw(SceneRenderer&, std::int32_t, std::int32_t, std::int32_t) {}

void Scene::drawDeferred(std::int32_t) {}

}  // namespace mrth::tarnwick
