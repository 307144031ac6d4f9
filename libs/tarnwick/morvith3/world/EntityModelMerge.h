#pragma once
// What an actor's body carries for one frame besides its own animation: its
// spot animation and, for a player, the location it is using. Each merge
// makes a new model and leaves its parts as they were: the location model
// is shared with the location cache. Logic thread only.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Model;

// base followed by spot animation spotAnim's model at frame, raised by
// height; base itself while that model is not loaded.
[[nodiscard]] std::shared_ptr<Model> mergeSpotAnimation(std::shared_ptr<Model> base,
                                                        std::int32_t spotAnim, std::int32_t frame,
                                                        std::int32_t height);

// base followed by a copy of location moved by (dx, dy, dz) from the actor
// and turned by quarter turns against its target orientation, so that the
// location stays put in the world while the merged body is drawn turned.
[[nodiscard]] std::shared_ptr<Model> mergeLocationModel(const Model& base, const Model& location,
                                                        std::int32_t dx, std::int32_t dy,
                                                        std::int32_t dz,
                                                        std::int32_t targetOrientation);

}  // namespace mrth::tarnwick
