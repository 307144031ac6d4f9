// The component caches' hit and miss-with-eviction beside std::unordered_map;
// outline x2 plus shadow on an item-icon-sized sprite beside copying its
// pixels. (The layout of a 2,000-component tree is bench_client_layout's.)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/LruCache.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::uint64_t Entries = 200;

void BM_LruCacheHit(benchmark::State& state) {
    LruCache<int> cache(Entries, 199);
    // Spreads the keys 7919 apart. The timed loop asks for the same 200 keys in turn, so lookup
    // 203 asks for 3 * 7919 = 23757, which was put in here.
    for (std::uint64_t i = 0; i < Entries; ++i) cache.put(i * 7919, std::make_shared<int>(1));
    std::uint64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.find((i % Entries) * 7919));
        ++i;
    }
}
BENCHMARK(BM_LruCacheHit);

void BM_UnorderedMapHit(benchmark::State& state) {
    std::unordered_map<std::uint64_t, std::shared_ptr<int>> map;
    for (std::uint64_t i = 0; i < Entries; ++i) map[i * 7919] = std::make_shared<int>(1);
    std::uint64_t i = 0;
    for (auto _ : state) {
        // The result is dereferenced without a check against end(), which holds only because every
        // key asked for was inserted above.
        benchmark::DoNotOptimize(map.find((i % Entries) * 7919)->second);
        ++i;
    }
}
BENCHMARK(BM_UnorderedMapHit);

void BM_LruCacheMissEvict(benchmark::State& state) {
    LruCache<int> cache(Entries, 199);
    // One value is shared by all the entries, so the loop doesn't time allocating values.
    const auto value = std::make_shared<int>(1);
    std::uint64_t key = 0;
    for (auto _ : state) {
        // Keys only rise, so every lookup misses. The first 200 iterations fill the cache and the
        // later ones evict as well.
        if (!cache.find(key)) cache.put(key, value);
        ++key;
    }
}
BENCHMARK(BM_LruCacheMissEvict);

void BM_UnorderedMapMissEraseInsert(benchmark::State& state) {
    std::unordered_map<std::uint64_t, std::shared_ptr<int>> map;
    const auto value = std::make_shared<int>(1);
    std::uint64_t key = 0;
    for (auto _ : state) {
        if (map.find(key) == map.end()) {
            // Drops the oldest key, so the map holds the last 200, as a least-recently-used cache
            // would when no key is asked for twice. At key 200 the map is full and key 0 goes. The
            // subtraction can't wrap, as the map isn't full before key 200.
            if (map.size() >= Entries) map.erase(key - Entries);
            map.emplace(key, value);
        }
        ++key;
    }
}
BENCHMARK(BM_UnorderedMapMissEraseInsert);

// A 36 x 32 icon: a filled disc trimmed to its box inside the full image.
std::shared_ptr<Sprite> Icon() {
    // The disc is centred on (15, 13) and reaches 12 pixels each way, so it spans x 3 to 27 and y
    // 1 to 25 and stays inside the 30 x 26 box.
    auto sprite = std::make_shared<Sprite>(30, 26);
    for (std::int32_t y = 0; y < 26; ++y)
        for (std::int32_t x = 0; x < 30; ++x)
            if ((x - 15) * (x - 15) + (y - 13) * (y - 13) < 160)
                sprite->m_pixels[static_cast<std::size_t>(y * 30 + x)] = 0xFF806040u;
    // The stored box sits in the full image with a margin of 3 on every side: 3 + 30 + 3 = 36 and
    // 3 + 26 + 3 = 32.
    sprite->m_fullWidth = 36;
    sprite->m_fullHeight = 32;
    sprite->m_xOffset = 3;
    sprite->m_yOffset = 3;
    return sprite;
}

void BM_OutlineTwoAndShadow(benchmark::State& state) {
    const auto icon = Icon();
    Component component(1);
    component.outline = 2;
    component.shadowColour = 0x303030;
    for (auto _ : state) {
        // The effects change the sprite they are given, so each pass needs a fresh copy; otherwise
        // the second would outline a sprite already outlined. The copy's cost is part of the time.
        auto copy = icon->copy();
        component.applySpriteEffects(*copy);
        benchmark::DoNotOptimize(copy->m_pixels.data());
    }
    // Counts the 1,152 pixels of the full image, not the 780 stored, to match BM_IconMemcpy.
    state.SetItemsProcessed(state.iterations() * 36 * 32);
}
BENCHMARK(BM_OutlineTwoAndShadow);

void BM_IconMemcpy(benchmark::State& state) {
    std::vector<std::uint32_t> from(36 * 32, 0xFF806040u);
    std::vector<std::uint32_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 36 * 32);
}
BENCHMARK(BM_IconMemcpy);

}  // namespace
