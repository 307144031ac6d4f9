/*
 * Stands in for the client's location placement with a map of what stands and a text log. Placing
 * and removing change the map and add a log line, a lookup only reads the map, and animating only
 * logs. Both ways of putting a location down build the same key and value, so a lookup can't tell
 * them apart.
 */
#include "zoneupdates/RecordingWorld.h"

#include "tarnwick/morvith3/config/LocType.h"

namespace mrth::tarnwick::test {

namespace {

std::string tileText(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t layer) {
    return std::to_string(plane) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(layer);
}

}  // namespace

// The shape is ignored: one id in notReady holds back that location in every shape.
bool RecordingPlacement::isLocModelReady(std::int32_t id, std::int32_t) {
    return !notReady.contains(id);
}

LocRef RecordingPlacement::addChangedLocation(std::int32_t level, std::int32_t heightPlane,
                                              std::int32_t x, std::int32_t y, std::int32_t id,
                                              std::int32_t rotation, std::int32_t shape,
                                              std::int32_t animationOverride, Scene*, CollisionMap&,
                                              std::int32_t) {
    const std::int32_t layer = getLocLayer(shape);
    log.push_back("place " + tileText(level, x, y, layer) + " id " + std::to_string(id) +
                  " shape " + std::to_string(shape) + " rotation " + std::to_string(rotation) +
                  " height " + std::to_string(heightPlane) + " sequence " +
                  std::to_string(animationOverride));
    // Rotation and shape share one number, rotation * 64 + shape, so rotation 1 with shape 10 is
    // stored as 74. A location already on that tile and layer is replaced.
    standing[{level, x, y, layer}] = {id, rotation * 64 + shape};
    // The casts keep the low 8 bits, so levels and tiles must lie in 0 to 255 to come back
    // unchanged.
    return LocRef(static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(x),
                  static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(rotation),
                  static_cast<std::uint8_t>(layer), getLocType(id));
}

bool RecordingPlacement::getLocation(std::int32_t plane, std::int32_t x, std::int32_t y,
                                     std::int32_t layer, PlacedLocation& out) {
    const auto found = standing.find({plane, x, y, layer});
    if (found == standing.end()) return false;
    out = found->second;
    return true;
}

// The line is logged even when nothing stands there; the erase then does nothing.
void RecordingPlacement::removeLocation(std::int32_t plane, std::int32_t x, std::int32_t y,
                                        std::int32_t layer) {
    log.push_back("remove " + tileText(plane, x, y, layer));
    standing.erase({plane, x, y, layer});
}

void RecordingPlacement::setAnimatedLocation(std::int32_t layer, bool second, std::int32_t id,
                                             std::int32_t shape, std::int32_t rotation,
                                             std::int32_t plane, std::int32_t x, std::int32_t y,
                                             std::int32_t sequence, std::int32_t) {
    log.push_back("animate " + tileText(plane, x, y, layer) + (second ? " B" : " A") + " id " +
                  std::to_string(id) + " shape " + std::to_string(shape) + " rotation " +
                  std::to_string(rotation) + " sequence " + std::to_string(sequence));
}

// Leaves no log line, so the log holds just what the code under test did. The layer comes from the
// shape, as in addChangedLocation.
void RecordingPlacement::stand(std::int32_t plane, std::int32_t x, std::int32_t y, std::int32_t id,
                               std::int32_t shape, std::int32_t rotation) {
    standing[{plane, x, y, getLocLayer(shape)}] = {id, rotation * 64 + shape};
}

}  // namespace mrth::tarnwick::test
