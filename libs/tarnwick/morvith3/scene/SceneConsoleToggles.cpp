/*
 * Holds one fixed table pairing each console name with its handler; callers either take the whole
 * table as a span or give a name to have its handler looked up and run.
 */
#include "tarnwick/morvith3/scene/SceneConsoleToggles.h"

#include <array>

#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/scene/GpuModelRenderer.h"
#include "tarnwick/morvith3/scene/GpuSceneRenderer.h"

namespace mrth::tarnwick {

namespace {

constexpr std::array<SceneConsoleToggle, 3> Toggles = {{
    {"models", &GpuModelRenderer::toggleModels},
    {"ground", &GpuSceneRenderer::toggleGround},
    {FramePresenter::SuspendCommand, &FramePresenter::runSuspendCommand},
}};

}  // namespace

std::span<const SceneConsoleToggle> sceneConsoleToggles() {
    // The table has static storage, so the span never dangles.
    return Toggles;
}

bool runSceneConsoleToggle(std::string_view name, bool& state) {
    for (const SceneConsoleToggle& toggle : Toggles) {
        if (toggle.name != name) continue;
        state = toggle.toggle();
        return true;
    }
    return false;
}

}  // namespace mrth::tarnwick
