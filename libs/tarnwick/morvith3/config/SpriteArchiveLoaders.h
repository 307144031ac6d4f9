#pragma once
// Sprites from the sprite archive: a file fetched by group and file, by
// flat index or by name, decoded with SpriteData and built. A file that is
// missing or not yet available (it is then requested) gives an empty result
// and leaves the decode tables as they were; callers ask again later. A
// file that does not decode gives an empty result too.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tarnwick/morvith3/pix/IndexedSprite.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace mrth::tarnwick {

class Archive;

using SpriteArray = std::vector<std::shared_ptr<Sprite>>;
using IndexedSpriteArray = std::vector<std::shared_ptr<IndexedSprite>>;

// The first image of file 0 of the group.
[[nodiscard]] std::shared_ptr<Sprite> loadSprite(Archive& archive, std::int32_t group);
[[nodiscard]] SpriteArray loadSpriteArray(Archive& archive, std::int32_t group, std::int32_t file);
[[nodiscard]] std::shared_ptr<IndexedSprite> loadIndexedSprite(Archive& archive, std::int32_t group,
                                                               std::int32_t file);
[[nodiscard]] IndexedSpriteArray loadIndexedSpriteArray(Archive& archive, std::int32_t group,
                                                        std::int32_t file);
[[nodiscard]] std::shared_ptr<IndexedSprite> loadIndexedSpriteFlat(Archive& archive,
                                                                   std::int32_t id);
[[nodiscard]] SpriteArray loadSpriteArrayFlat(Archive& archive, std::int32_t id);
// The file with the empty name of the named group.
[[nodiscard]] std::shared_ptr<IndexedSprite> loadIndexedSpriteByName(Archive& archive,
                                                                     std::string_view name);
[[nodiscard]] IndexedSpriteArray loadIndexedSpriteArrayByName(Archive& archive,
                                                              std::string_view name);
// Every image of group "sl_back".
[[nodiscard]] SpriteArray loadBackgroundSprites(Archive& archive);

}  // namespace mrth::tarnwick
