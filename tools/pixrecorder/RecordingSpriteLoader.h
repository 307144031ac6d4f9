#pragma once
// A sprite and font loader that logs each load as one line and answers from
// what the test adds. Each load makes a new record, named s<group> (sprites)
// or f<group> (fonts) and kept alive for the loader's life.
//
// Lines:
//   sprite <group> -> s<group> | none
//   font <group> <file> -> f<group> | none

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarnwick/morvith3/config/SpriteLoader.h"

namespace mrth::test {

class RecordingSpriteLoader final : public tarnwick::SpriteLoader {
public:
    // The group loads from now on as a width x height sprite of one colour.
    void addSprite(std::int32_t group, std::int32_t width = 1, std::int32_t height = 1,
                   std::uint32_t colour = 0xFFFFFFFFu);
    // The group no longer loads.
    void removeSprite(std::int32_t group) { m_sprites.erase(group); }
    void addFont(std::int32_t group) { m_fonts[group] = true; }

    const std::vector<std::string>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    // Lines that start with prefix.
    std::size_t count(const std::string& prefix) const;
    // The name of a record this loader made, or "?".
    std::string nameOf(const void* record) const;

    std::shared_ptr<tarnwick::Sprite> loadSprite(tarnwick::Archive& sprites,
                                                 std::int32_t group) override;
    std::shared_ptr<tarnwick::Font> loadFont(tarnwick::Archive& sprites, tarnwick::Archive& fonts,
                                             std::int32_t group, std::int32_t file) override;

private:
    struct Look {
        std::int32_t width;
        std::int32_t height;
        std::uint32_t colour;
    };
    std::map<std::int32_t, Look> m_sprites;
    std::map<std::int32_t, bool> m_fonts;
    std::vector<std::string> m_log;
    std::unordered_map<const void*, std::string> m_names;
    std::vector<std::shared_ptr<const void>> m_kept;
};

// Installs the loader for the life of the scope.
class ScopedSpriteLoader {
public:
    explicit ScopedSpriteLoader(tarnwick::SpriteLoader& loader) {
        tarnwick::installSpriteLoader(&loader);
    }
    ~ScopedSpriteLoader() { tarnwick::installSpriteLoader(nullptr); }
    ScopedSpriteLoader(const ScopedSpriteLoader&) = delete;
    ScopedSpriteLoader& operator=(const ScopedSpriteLoader&) = delete;
};

}  // namespace mrth::test
