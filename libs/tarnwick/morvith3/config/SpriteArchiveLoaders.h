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

#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/pix/Font.h"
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
// The same with the file's answer, for a caller that must tell a file still
// coming from one that never will: Ready with the images (none when they do
// not decode), Pending while the file is coming, NotFound when there is no
// such file or its group does not unpack. out is emptied first.
[[nodiscard]] const CacheResult& loadIndexedSpriteArrayByName(Archive& archive,
                                                              std::string_view name,
                                                              IndexedSpriteArray& out);
// Every image of group "sl_back".
[[nodiscard]] SpriteArray loadBackgroundSprites(Archive& archive);

// A bitmap font: glyphs from the sprite archive's file, metrics from the
// font archive's file of the same group and file. Empty until both are
// Ready (the tables are then left as they were) or when either is refused.
[[nodiscard]] std::shared_ptr<Font> loadFont(Archive& sprites, Archive& fonts, std::int32_t group,
                                             std::int32_t file);
// The file with the empty name of the group named name, in each archive.
[[nodiscard]] std::shared_ptr<Font> loadFontByName(Archive& sprites, Archive& fonts,
                                                   std::string_view name);

}  // namespace mrth::tarnwick
