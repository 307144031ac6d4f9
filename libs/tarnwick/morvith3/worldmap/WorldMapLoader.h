#pragma once
// How far the world map's current area has come in: 0 until its composite
// map is in, 33 until its composite texture is (or it has none), 66 until
// its labels file is, then 100 and ready. One step per update; each step
// asks the world-map archive by name, which also requests what is missing.
// Logic thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth::tarnwick {

class Archive;

class WorldMapLoader {
public:
    static constexpr std::int32_t CompositeMapStep = 33;
    static constexpr std::int32_t CompositeTextureStep = 66;
    static constexpr std::int32_t Done = 100;

    // The archive outlives the loader.
    explicit WorldMapLoader(Archive& worldMap) : m_worldMap(worldMap) {}

    // A new, non-empty name starts again at 0 and takes the first step; the
    // name being loaded (or an empty one) changes nothing.
    void setArea(std::string_view internalName);
    // One step at most.
    void update();

    std::int32_t progress() const { return m_progress; }
    bool ready() const { return m_ready; }
    const std::string& areaName() const { return m_areaName; }

private:
    Archive& m_worldMap;
    std::string m_areaName;
    std::int32_t m_progress = 0;
    bool m_ready = false;
};

}  // namespace mrth::tarnwick
