/*
 * Answers sprite and font loads from two tables that the test fills, logging both the request and
 * its outcome. A hit builds a new record, notes its name by address and keeps a shared pointer to
 * it, so the address can't be reused while the name stands. The archives passed in are not read.
 */
#include "pixrecorder/RecordingSpriteLoader.h"

#include <algorithm>

namespace mrth::test {

void RecordingSpriteLoader::addSprite(std::int32_t group, std::int32_t width, std::int32_t height,
                                      std::uint32_t colour) {
    // Adding a group again replaces its look for later loads only.
    m_sprites[group] = {width, height, colour};
}

std::size_t RecordingSpriteLoader::count(const std::string& prefix) const {
    return static_cast<std::size_t>(std::count_if(
        m_log.begin(), m_log.end(), [&](const auto& line) { return line.rfind(prefix, 0) == 0; }));
}

std::string RecordingSpriteLoader::nameOf(const void* record) const {
    const auto found = m_names.find(record);
    return found == m_names.end() ? "?" : found->second;
}

std::shared_ptr<tarnwick::Sprite> RecordingSpriteLoader::loadSprite(tarnwick::Archive&,
                                                                    std::int32_t group) {
    const std::string asked = "sprite " + std::to_string(group) + " -> ";
    const auto found = m_sprites.find(group);
    if (found == m_sprites.end()) {
        // Misses are logged too, as in "sprite 7 -> none".
        m_log.push_back(asked + "none");
        return nullptr;
    }
    auto sprite = std::make_shared<tarnwick::Sprite>(found->second.width, found->second.height);
    std::fill(sprite->m_pixels.begin(), sprite->m_pixels.end(), found->second.colour);
    // The name comes from the group alone, so two loads of group 7 give two records both called
    // s7.
    const std::string name = "s" + std::to_string(group);
    m_names[sprite.get()] = name;
    m_kept.push_back(sprite);
    m_log.push_back(asked + name);
    return sprite;
}

std::shared_ptr<tarnwick::Font> RecordingSpriteLoader::loadFont(tarnwick::Archive&,
                                                                tarnwick::Archive&,
                                                                std::int32_t group,
                                                                std::int32_t file) {
    const std::string asked = "font " + std::to_string(group) + " " + std::to_string(file) + " -> ";
    // Only the group decides whether a font loads; the file number just goes into the log line.
    if (m_fonts.find(group) == m_fonts.end()) {
        m_log.push_back(asked + "none");
        return nullptr;
    }
    auto font = std::make_shared<tarnwick::Font>();
    const std::string name = "f" + std::to_string(group);
    m_names[font.get()] = name;
    m_kept.push_back(font);
    m_log.push_back(asked + name);
    return font;
}

}  // namespace mrth::test
