/*
 * Builds one-frame composites of an actor's body with a spot animation or a location model. Both
 * merges position the extra part first and then join it behind the body, so the body's own
 * coordinates are never touched.
 */
#include "tarnwick/morvith3/world/EntityModelMerge.h"

#include <array>

#include "tarnwick/morvith3/config/SpotAnimType.h"
#include "tarnwick/morvith3/model/Model.h"

namespace mrth::tarnwick {
namespace {

// Quarter turns that undo a body's orientation (2048 units a turn).
std::int32_t quarterTurnsAgainst(std::int32_t orientation) {
    // The turns complete a full circle: 512 needs 3 more quarters, as 512 + 3 * 512 = 2048.
    // Orientation 0 and angles between the quarters give no turn.
    switch (orientation) {
        case 512:
            return 3;
        case 1024:
            return 2;
        case 1536:
            return 1;
        default:
            return 0;
    }
}

std::shared_ptr<Model> mergeTwo(const Model& first, const Model& second) {
    const std::array<const Model*, 2> parts{&first, &second};
    return std::make_shared<Model>(parts);
}

}  // namespace

std::shared_ptr<Model> mergeSpotAnimation(std::shared_ptr<Model> base, std::int32_t spotAnim,
                                          std::int32_t frame, std::int32_t height) {
    const std::shared_ptr<const SpotAnimType> type = getSpotAnimType(spotAnim);
    // The spot animation's work model is refilled by every call: moving it
    // in place touches no cached model.
    const std::shared_ptr<Model> spot = type ? type->getModel(frame) : nullptr;
    // The caller gets the same object back, not a copy. Past this point base is dereferenced, so
    // it must not be null.
    if (!spot) return base;
    // Up is negative y: a height of 100 moves the model by -100.
    spot->translate(0, -height, 0);
    return mergeTwo(*base, *spot);
}

std::shared_ptr<Model> mergeLocationModel(const Model& base, const Model& location, std::int32_t dx,
                                          std::int32_t dy, std::int32_t dz,
                                          std::int32_t targetOrientation) {
    Model placed(location);
    placed.translate(dx, dy, dz);
    // Turning comes after the move so that the offset from the actor turns too, not just the
    // shape.
    for (std::int32_t turn = quarterTurnsAgainst(targetOrientation); turn > 0; --turn) {
        placed.rotateY90();
    }
    return mergeTwo(base, placed);
}

}  // namespace mrth::tarnwick
