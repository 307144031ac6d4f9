#include "tarnwick/morvith3/config/SpriteArchiveLoaders.h"

#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/pix/SpriteData.h"

namespace mrth::tarnwick {
namespace {

// Decodes the file into the tables when it is Ready; false otherwise, the
// tables untouched when it was not available.
bool decodeFile(Archive& archive, std::int32_t group, std::int32_t file) {
    std::shared_ptr<Buffer> data;
    if (archive.getFile(data, group, file, nullptr, false) != CacheResult::Ready || !data) {
        return false;
    }
    return SpriteData::decode(*data);
}

bool decodeFlat(Archive& archive, std::int32_t id) {
    std::shared_ptr<Buffer> data;
    if (archive.getFileFlat(data, id, false) != CacheResult::Ready || !data) return false;
    return SpriteData::decode(*data);
}

bool decodeNamed(Archive& archive, std::string_view name) {
    const std::int32_t group = archive.getGroupId(name);
    if (group < 0) return false;
    const std::int32_t file = archive.getFileId(group, "");
    return file >= 0 && decodeFile(archive, group, file);
}

}  // namespace

std::shared_ptr<Sprite> loadSprite(Archive& archive, std::int32_t group) {
    return decodeFile(archive, group, 0) ? SpriteData::firstSprite() : nullptr;
}

SpriteArray loadSpriteArray(Archive& archive, std::int32_t group, std::int32_t file) {
    return decodeFile(archive, group, file) ? SpriteData::allSprites() : SpriteArray{};
}

std::shared_ptr<IndexedSprite> loadIndexedSprite(Archive& archive, std::int32_t group,
                                                 std::int32_t file) {
    return decodeFile(archive, group, file) ? SpriteData::firstIndexedSprite() : nullptr;
}

IndexedSpriteArray loadIndexedSpriteArray(Archive& archive, std::int32_t group, std::int32_t file) {
    return decodeFile(archive, group, file) ? SpriteData::allIndexedSprites()
                                            : IndexedSpriteArray{};
}

std::shared_ptr<IndexedSprite> loadIndexedSpriteFlat(Archive& archive, std::int32_t id) {
    return decodeFlat(archive, id) ? SpriteData::firstIndexedSprite() : nullptr;
}

SpriteArray loadSpriteArrayFlat(Archive& archive, std::int32_t id) {
    return decodeFlat(archive, id) ? SpriteData::allSprites() : SpriteArray{};
}

std::shared_ptr<IndexedSprite> loadIndexedSpriteByName(Archive& archive, std::string_view name) {
    return decodeNamed(archive, name) ? SpriteData::firstIndexedSprite() : nullptr;
}

IndexedSpriteArray loadIndexedSpriteArrayByName(Archive& archive, std::string_view name) {
    return decodeNamed(archive, name) ? SpriteData::allIndexedSprites() : IndexedSpriteArray{};
}

SpriteArray loadBackgroundSprites(Archive& archive) {
    return decodeNamed(archive, "sl_back") ? SpriteData::allSprites() : SpriteArray{};
}

}  // namespace mrth::tarnwick
