#pragma once
// A cache's region as the client builds it: every archive of the cache
// opened over a provider that holds each group as it is served, the
// definitions installed from them as the loading stages install them, the
// region's map squares read from the maps archive by name (the location
// files deciphered with their keys) and decoded, placed and built into a
// scene and collision maps by the client's own decoders, with the cache's
// textures (so that textured floors get their minimap colour).
//
// The definitions and the texture provider are process-wide: one region
// lives at a time, on one thread, and takes them away when it goes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/SampleCache.h"
#include "cachebuilder/SampleCacheArchives.h"
#include "tarnwick/morvith3/config/LocRef.h"
#include "tarnwick/morvith3/world/TerrainDecoder.h"
#include "tarnwick/morvith3/world/TileBuilder.h"

namespace mrth::tarnwick {
class Archive;
class ConfigDefinitionServices;
class Scene;
class TextureProvider;
}  // namespace mrth::tarnwick

namespace mrth::test {

// The palette the region's floors are drawn with: built at this brightness
// from this seed of the shared generator.
inline constexpr double CacheRegionBrightness = 0.8;
inline constexpr std::int32_t CacheRegionPaletteSeed = 4242;

// A seed of the shared generator whose next two draws leave a floor tint
// where it is (each step adds ((draw x 5) >> 15) - 2).
[[nodiscard]] std::int32_t LcgSeedOfAStillTint();

class CacheRegion {
public:
    static constexpr std::int32_t Tiles = 104;

    // The login's sample region (SampleRegion.h) of the cache, in a scene of
    // its own; null with the reason when the cache lacks an archive or a
    // square does not decode. The floors take the tint when one is given (a
    // trial passes the one its client's build took), else the build's own.
    static std::unique_ptr<CacheRegion> Build(const SampleCache& cache, std::string& error,
                                              const tarnwick::FloorTint* tint = nullptr);
    // The same into a scene of 104 x 104 tiles that the caller keeps (a
    // client's), cleared first; it outlives the region.
    static std::unique_ptr<CacheRegion> BuildInto(tarnwick::Scene& scene, const SampleCache& cache,
                                                  std::string& error);
    ~CacheRegion();
    CacheRegion(const CacheRegion&) = delete;
    CacheRegion& operator=(const CacheRegion&) = delete;

    tarnwick::Scene& scene() { return *m_scene; }
    const tarnwick::CollisionMaps& collision() const { return m_collision; }
    // The locations the decoder placed and recorded.
    const std::vector<tarnwick::LocRef>& placed() const { return m_placed; }
    // The cache's archive; null when the cache has none of that id.
    tarnwick::Archive* archive(std::int32_t id) { return m_archives->archive(id); }
    tarnwick::TextureProvider& textures() { return *m_textures; }

private:
    CacheRegion() = default;
    [[nodiscard]] bool open(const SampleCache& cache, std::string& error);
    [[nodiscard]] bool build(std::string& error, const tarnwick::FloorTint* tint);

    std::unique_ptr<SampleCacheArchives> m_archives;
    std::unique_ptr<tarnwick::ConfigDefinitionServices> m_definitions;
    std::shared_ptr<tarnwick::TextureProvider> m_textures;
    std::unique_ptr<tarnwick::Scene> m_ownScene;
    tarnwick::Scene* m_scene = nullptr;
    tarnwick::CollisionMaps m_collision;
    std::vector<tarnwick::LocRef> m_placed;
};

}  // namespace mrth::test
