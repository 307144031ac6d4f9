#pragma once
// The developer console's switches of the scene drawing: "models" (scene
// objects), "ground" (floors and tile outlines) and "suspend" (the frame
// upload). The console registers each name with its handler; the handler
// flips the switch and answers the new state.

#include <span>
#include <string_view>

namespace mrth::tarnwick {

struct SceneConsoleToggle {
    std::string_view name;
    bool (*toggle)();
};

[[nodiscard]] std::span<const SceneConsoleToggle> sceneConsoleToggles();

// Runs the named toggle; false when the name is not one of them (state
// then untouched).
[[nodiscard]] bool runSceneConsoleToggle(std::string_view name, bool& state);

}  // namespace mrth::tarnwick
