#pragma once
// loadSprite: the first image of a file of a group of the sprite archive,
// or empty when the file is missing or not available yet (ask again
// later). The sprite decoder itself is not built yet: until it is, the
// built-in loader answers empty, and tests put their own loader in its
// place.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Archive;
class Sprite;

using SpriteLoader = std::shared_ptr<Sprite> (*)(Archive& sprites, std::int32_t group,
                                                 std::int32_t file);

std::shared_ptr<Sprite> loadSprite(Archive& sprites, std::int32_t group, std::int32_t file = 0);

// Replaces the loader (null: the built-in one) and returns the one it
// replaced. Set on the logic thread while nothing loads sprites.
SpriteLoader setSpriteLoader(SpriteLoader loader);

}  // namespace mrth::tarnwick
