// The component caches' hit and miss-with-eviction beside std::unordered_map;
// outline x2 plus shadow on an item-icon-sized sprite beside copying its
// pixels; a full layout of a 2,000-component tree beside a plain walk of it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentLayout.h"
#include "tarnwick/morvith3/interface/LruCache.h"
#include "tarnwick/morvith3/pix/Sprite.h"

namespace {

using namespace mrth::tarnwick;

constexpr std::uint64_t Entries = 200;

void BM_LruCacheHit(benchmark::State& state) {
    LruCache<int> cache(Entries, 199);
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
        benchmark::DoNotOptimize(map.find((i % Entries) * 7919)->second);
        ++i;
    }
}
BENCHMARK(BM_UnorderedMapHit);

void BM_LruCacheMissEvict(benchmark::State& state) {
    LruCache<int> cache(Entries, 199);
    const auto value = std::make_shared<int>(1);
    std::uint64_t key = 0;
    for (auto _ : state) {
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
            if (map.size() >= Entries) map.erase(key - Entries);
            map.emplace(key, value);
        }
        ++key;
    }
}
BENCHMARK(BM_UnorderedMapMissEraseInsert);

// A 36 x 32 icon: a filled disc trimmed to its box inside the full image.
std::shared_ptr<Sprite> Icon() {
    auto sprite = std::make_shared<Sprite>(30, 26);
    for (std::int32_t y = 0; y < 26; ++y)
        for (std::int32_t x = 0; x < 30; ++x)
            if ((x - 15) * (x - 15) + (y - 13) * (y - 13) < 160)
                sprite->m_pixels[static_cast<std::size_t>(y * 30 + x)] = 0xFF806040u;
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
        auto copy = icon->copy();
        component.applySpriteEffects(*copy);
        benchmark::DoNotOptimize(copy->m_pixels.data());
    }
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

class TreeHost final : public LayoutHost {
public:
    std::int32_t layoutCanvasWidth() const override { return 1920; }
    std::int32_t layoutCanvasHeight() const override { return 1080; }
    const std::vector<ComponentHandle>* loadInterfaceList(std::int32_t) override { return &list; }
    std::int32_t interfaceOpenIn(std::int32_t) const override { return -1; }
    ComponentHandle liveSlotRoot(std::int32_t) const override { return {}; }
    ComponentHandle layoutParentOf(const ComponentHandle&) override { return {}; }
    void setGameViewComponent(const ComponentHandle&) override {}
    void queueResizeEvent(const ComponentHandle&) override {}

    std::vector<ComponentHandle> list;
};

// 2,000 components: 40 layers under one root, each holding 49 leaves with
// mixed modes.
void FillTree(TreeHost& host) {
    auto add = [&](std::int32_t parent, std::int32_t type) {
        auto c = std::make_shared<Component>(static_cast<std::int32_t>(host.list.size()));
        c->parentId = parent;
        c->type = type;
        const auto n = static_cast<std::int32_t>(host.list.size());
        c->widthMode = n % 3;
        c->heightMode = (n + 1) % 3;
        c->xMode = n % 6;
        c->yMode = (n + 2) % 6;
        c->rawWidth = c->widthMode == 2 ? 4096 : 20;
        c->rawHeight = c->heightMode == 2 ? 4096 : 10;
        c->rawX = c->xMode >= 3 ? 1024 : 5;
        c->rawY = c->yMode >= 3 ? 1024 : 5;
        host.list.push_back(c);
        return n;
    };
    const std::int32_t root = add(-1, Component::TypeLayer);
    for (int l = 0; l < 40; ++l) {
        const std::int32_t layer = add(root, Component::TypeLayer);
        for (int i = 0; i < 49; ++i) add(layer, Component::TypeRectangle);
    }
    add(root, Component::TypeRectangle);
}

void BM_LayoutTree(benchmark::State& state) {
    TreeHost host;
    FillTree(host);
    for (auto _ : state) {
        ComponentLayout(host).layoutInterfaceRoots(0, 1920, 1080, true, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(host.list.size()));
}
BENCHMARK(BM_LayoutTree);

// The same tree walked as layout walks it (each layer scans the list for
// its children), adding up the raw widths.
void BM_PlainTreeWalk(benchmark::State& state) {
    TreeHost host;
    FillTree(host);
    for (auto _ : state) {
        std::int64_t sum = 0;
        std::vector<std::int32_t> parents{-1};
        while (!parents.empty()) {
            const std::int32_t parent = parents.back();
            parents.pop_back();
            for (const ComponentHandle& c : host.list) {
                if (c->parentId != parent) continue;
                sum += c->rawWidth;
                if (c->type == Component::TypeLayer) parents.push_back(c->id);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(host.list.size()));
}
BENCHMARK(BM_PlainTreeWalk);

}  // namespace
