// Per-packet and per-frame work of the zone updates: the pile refresh of a
// tile of 20 items (sort by value, top, middle, bottom, highlight) beside a
// stable sort of the same 20 values alone; the projectile walk over 100
// projectiles beside stepping them directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/Projectile.h"
#include "web/ErrorReporter.h"

namespace {

using mrth::tarnwick::Client;
using mrth::tarnwick::GroundItem;
using mrth::tarnwick::Projectile;

// Times two pieces of client work on fixed data, each beside a bare version of its core. The pile
// refresh and its reference rotate the same 20 quantities before each sort; the projectile walk
// and its reference step the same 100 flights. Lists are filled once and then altered in place, so
// an iteration starts from what the previous one left.
constexpr int PileItems = 20;
constexpr int Projectiles = 100;

void fillTile(Client& client) {
    auto& items = client.groundItems(0, 50, 50);
    items.clear();
    for (int i = 0; i < PileItems; ++i) {
        auto item = std::make_shared<GroundItem>();
        // Ids run from 900 to 906 and repeat, so items 0, 7 and 14 share id 900.
        item->id = 900 + i % 7;
        // Quantities are distinct, scattered and never zero: 1, 920, 839, 758 and so on.
        item->quantity = (i * 7919) % 1000 + 1;
        items.push_back(std::move(item));
    }
}

void BM_PileRefresh(benchmark::State& state) {
    static mrth::ErrorReporter reporter;
    auto client = std::make_unique<Client>(reporter);
    fillTile(*client);
    // The reference stays good only while the refresh changes this list in place.
    auto& items = client->groundItems(0, 50, 50);
    for (auto _ : state) {
        // Rotate so every refresh sorts a list out of order.
        std::rotate(items.begin(), items.begin() + 7, items.end());
        client->updateGroundItemPile(50, 50);
        benchmark::DoNotOptimize(items.back().get());
    }
}
BENCHMARK(BM_PileRefresh);

void BM_PileSortReference(benchmark::State& state) {
    std::vector<std::pair<std::int64_t, int>> values;
    for (int i = 0; i < PileItems; ++i) values.emplace_back((i * 7919) % 1000 + 1, i);
    for (auto _ : state) {
        std::rotate(values.begin(), values.begin() + 7, values.end());
        // After the first pass the rotation leaves two ascending runs, of 13 and 7 values, to
        // merge.
        std::stable_sort(values.begin(), values.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(values.back().second);
    }
}
BENCHMARK(BM_PileSortReference);

std::vector<std::shared_ptr<Projectile>> launchAll() {
    std::vector<std::shared_ptr<Projectile>> flights;
    for (int i = 0; i < Projectiles; ++i) {
        auto projectile =
            std::make_shared<Projectile>(1, 0, 64 + i * 128, 64, -100, 0, 1 << 30, 16, 32, 0, 0);
        // Only the second coordinate moves away from the start, by 40 * 128, so the flights run
        // side by side.
        projectile->setDestination(64 + i * 128, 64 + 40 * 128, -200, 0);
        flights.push_back(std::move(projectile));
    }
    return flights;
}

void BM_ProjectileWalk(benchmark::State& state) {
    static mrth::ErrorReporter reporter;
    auto client = std::make_unique<Client>(reporter);
    client->setCycleCount(1);
    client->projectiles() = launchAll();
    for (auto _ : state) {
        client->updateProjectileList(1);
        // front() needs a list that is not empty, so the flights must survive the walk.
        benchmark::DoNotOptimize(client->projectiles().front()->m_x);
    }
}
BENCHMARK(BM_ProjectileWalk);

void BM_ProjectileStepReference(benchmark::State& state) {
    auto flights = launchAll();
    for (auto _ : state) {
        for (const auto& projectile : flights) projectile->step(1);
        benchmark::DoNotOptimize(flights.front()->m_x);
    }
}
BENCHMARK(BM_ProjectileStepReference);

}  // namespace

BENCHMARK_MAIN();
