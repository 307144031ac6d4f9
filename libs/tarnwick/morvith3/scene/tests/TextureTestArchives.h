#pragma once
// A texture archive and a sprite archive in memory for the texture tests:
// texture files in group 0 by id, sprite files each alone in its group (so
// the group id is the flat id).

#include <cstdint>
#include <utility>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/TextureRecordWriter.h"

namespace mrth::test {

struct TextureTestArchives {
    static std::vector<ConfigFile> TextureFiles(
        const std::vector<std::vector<std::uint8_t>>& files) {
        std::vector<ConfigFile> out;
        for (std::size_t i = 0; i < files.size(); ++i)
            out.push_back({0, static_cast<std::int32_t>(i), files[i]});
        return out;
    }
    static std::vector<ConfigFile> SpriteFiles(
        const std::vector<std::pair<std::int32_t, SpriteArchiveLayout>>& sprites) {
        std::vector<ConfigFile> out;
        for (const auto& [id, layout] : sprites)
            out.push_back({id, 0, EncodeSpriteArchive(layout)});
        return out;
    }
    static std::vector<std::vector<std::uint8_t>> Encode(
        const std::vector<TextureRecord>& records) {
        std::vector<std::vector<std::uint8_t>> files;
        for (const TextureRecord& record : records) files.push_back(EncodeTextureRecord(record));
        return files;
    }

    TextureTestArchives(const std::vector<std::vector<std::uint8_t>>& textureFiles,
                        const std::vector<std::pair<std::int32_t, SpriteArchiveLayout>>& sprites)
        : textures(TextureFiles(textureFiles), 9, {}), sprites(SpriteFiles(sprites), 8, {}) {}

    // The builder's sample textures over their sprites.
    static TextureTestArchives Sample() {
        std::vector<std::pair<std::int32_t, SpriteArchiveLayout>> sprites;
        std::int32_t id = SampleTextureSpriteFirstId;
        for (SpriteArchiveLayout& layout : SampleTextureSprites())
            sprites.emplace_back(id++, layout);
        return TextureTestArchives(Encode(SampleTextures()), sprites);
    }

    InMemoryArchive textures;
    InMemoryArchive sprites;
};

}  // namespace mrth::test
