/*
 * Fetches sprite files from an archive and builds images in two steps: SpriteData::decode fills
 * its decode tables, then a SpriteData builder reads them. The tables are shared by all these
 * loads, so a loader must build straight after its own successful decode, or it would return
 * another file's images. Files are found by group and file, by flat id, or by group name with an
 * empty file name. Fonts go another way: both raw files are fetched and handed to decodeFont
 * together.
 */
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
    // A Ready answer without a buffer counts as a failure too, since the buffer is dereferenced
    // below.
    if (archive.getFile(data, group, file, nullptr, false) != CacheResult::Ready || !data) {
        return false;
    }
    return SpriteData::decode(*data);
}

// Works like decodeFile, with one flat id in place of the group and file pair.
bool decodeFlat(Archive& archive, std::int32_t id) {
    std::shared_ptr<Buffer> data;
    if (archive.getFileFlat(data, id, false) != CacheResult::Ready || !data) return false;
    return SpriteData::decode(*data);
}

// Hands back the raw buffer without touching the decode tables. Null covers a file that is
// pending, missing, or Ready without data.
std::shared_ptr<Buffer> readyFile(Archive& archive, std::int32_t group, std::int32_t file) {
    std::shared_ptr<Buffer> data;
    if (archive.getFile(data, group, file, nullptr, false) != CacheResult::Ready) return nullptr;
    return data;
}

// The span borrows the buffer's memory, so the buffer must outlive it. It starts at the first byte
// whatever the read position.
std::span<const std::uint8_t> bytesOf(const Buffer& buffer) {
    if (buffer.data() == nullptr) return {};
    return {buffer.data(), static_cast<std::size_t>(buffer.readableEnd())};
}

// Both files fetched first, so a font waiting on either decodes nothing.
std::shared_ptr<Font> fontFrom(Archive& sprites, std::int32_t spriteGroup,
                               std::int32_t spriteFile, Archive& fonts, std::int32_t fontGroup,
                               std::int32_t fontFile) {
    // While the metrics are not ready, this returns before the glyph file is asked for; the glyphs
    // are requested on a later call.
    const std::shared_ptr<Buffer> metrics = readyFile(fonts, fontGroup, fontFile);
    if (!metrics) return nullptr;
    const std::shared_ptr<Buffer> glyphs = readyFile(sprites, spriteGroup, spriteFile);
    if (!glyphs) return nullptr;
    // The two local pointers keep the buffers alive while decodeFont reads through the spans.
    return decodeFont(bytesOf(*glyphs), bytesOf(*metrics));
}

bool decodeNamed(Archive& archive, std::string_view name) {
    const std::int32_t group = archive.getGroupId(name);
    if (group < 0) return false;
    // The group must be known first, because the empty file name is looked up inside it.
    const std::int32_t file = archive.getFileId(group, "");
    return file >= 0 && decodeFile(archive, group, file);
}

}  // namespace

std::shared_ptr<Sprite> loadSprite(Archive& archive, std::int32_t group) {
    // The condition runs the decode before the builder is called, so the tables hold this file by
    // then.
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

// Drops the status, so an empty array may mean pending, missing or undecodable. A caller that must
// tell these apart uses the overload with the out parameter.
IndexedSpriteArray loadIndexedSpriteArrayByName(Archive& archive, std::string_view name) {
    IndexedSpriteArray images;
    (void)loadIndexedSpriteArrayByName(archive, name, images);
    return images;
}

const CacheResult& loadIndexedSpriteArrayByName(Archive& archive, std::string_view name,
                                                IndexedSpriteArray& out) {
    out.clear();
    const std::int32_t group = archive.getGroupId(name);
    // An unknown group gives file -1, so the single test below covers both a missing group and a
    // missing file.
    const std::int32_t file = group < 0 ? -1 : archive.getFileId(group, "");
    if (file < 0) return CacheResult::NotFound;
    std::shared_ptr<Buffer> data;
    const CacheResult& result = archive.getFile(data, group, file, nullptr, false);
    if (result != CacheResult::Ready) return result;
    if (!data) return CacheResult::NotFound;
    // A failed decode leaves out empty but still answers Ready: the file has arrived, and waiting
    // longer would not change the outcome.
    if (SpriteData::decode(*data)) out = SpriteData::allIndexedSprites();
    return CacheResult::Ready;
}

std::shared_ptr<Font> loadFont(Archive& sprites, Archive& fonts, std::int32_t group,
                               std::int32_t file) {
    return fontFrom(sprites, group, file, fonts, group, file);
}

std::shared_ptr<Font> loadFontByName(Archive& sprites, Archive& fonts, std::string_view name) {
    // Each archive resolves the name itself, because the same name may have different group and
    // file ids in the two. Nothing is fetched until all four lookups succeed.
    const std::int32_t spriteGroup = sprites.getGroupId(name);
    const std::int32_t fontGroup = fonts.getGroupId(name);
    if (spriteGroup < 0 || fontGroup < 0) return nullptr;
    const std::int32_t spriteFile = sprites.getFileId(spriteGroup, "");
    const std::int32_t fontFile = fonts.getFileId(fontGroup, "");
    if (spriteFile < 0 || fontFile < 0) return nullptr;
    return fontFrom(sprites, spriteGroup, spriteFile, fonts, fontGroup, fontFile);
}

SpriteArray loadBackgroundSprites(Archive& archive) {
    return decodeNamed(archive, "sl_back") ? SpriteData::allSprites() : SpriteArray{};
}

}  // namespace mrth::tarnwick
