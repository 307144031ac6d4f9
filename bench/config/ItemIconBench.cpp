// A 28-slot inventory redrawn from a warm item-icon cache (28 hits through
// getObjIconSprite: key built, bucket found, entry made the most recent),
// beside a std::unordered_map keyed by the same four fields with a
// std::string label, in the same run. The icons were drawn once through
// the recording renderer; bench_icons measures the cold render.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/ObjTypeRecord.h"
#include "modelrecorder/RecordingModelOperations.h"
#include "pixrecorder/RecordingIconRenderer.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"
#include "tarnwick/morvith3/config/ItemIcons.h"
#include "tarnwick/morvith3/config/ObjType.h"

namespace {

using namespace mrth::tarnwick;

// Also the number of object records and models built below, so slot ids 0 to 27 each find a record
// and a model.
constexpr std::int32_t Slots = 28;

struct Slot {
    std::int32_t id;
    std::int32_t amount;
    std::int32_t outline;
    std::int32_t shadowColour;
    std::int32_t textMode;
    std::string_view label;
};

// Stacks with amounts, some outlined (selected), a few labelled.
std::array<Slot, Slots> Inventory() {
    std::array<Slot, Slots> slots{};
    for (std::int32_t i = 0; i < Slots; ++i) {
        // Slot 4 gets 149, outline 1 and text mode 1; slot 7 gets 260, no outline, the label and
        // text mode 2. Slot 27 reaches 1000, so the amounts of 28 slots are all different.
        const std::int32_t amount = i * 37 % 1000 + 1;
        const bool labelled = i % 7 == 0;
        slots[static_cast<std::size_t>(i)] = {
            i, amount, i % 4 == 0 ? 1 : 0, 0x333333, labelled ? 2 : (amount > 1 ? 1 : 0),
            labelled ? std::string_view("Tag") : std::string_view()};
    }
    return slots;
}

std::vector<mrth::test::ConfigFile> Objects() {
    std::vector<mrth::test::ConfigFile> files;
    for (std::int32_t id = 0; id < Slots; ++id) {
        mrth::test::ObjTypeRecord obj;
        // Must stay in step with ModelIds: object 5 names model 105, which the models archive
        // holds under that id.
        obj.modelId = static_cast<std::uint16_t>(100 + id);
        obj.stackable = true;
        files.push_back({ConfigGroups::Obj, id, mrth::test::EncodeObjType(obj)});
    }
    return files;
}

std::vector<std::int32_t> ModelIds() {
    std::vector<std::int32_t> ids;
    for (std::int32_t id = 0; id < Slots; ++id) ids.push_back(100 + id);
    return ids;
}

// The archives, fakes and the warm cache, for the life of the program.
struct World {
    // The installed pointers and archives are members of this object, so it must stay at one
    // address while they are in use. They are set before the first icon is requested, and the loop
    // then asks with the same arguments as the benchmark, so that the later calls find what this
    // one stored.
    World() : config(Objects()), models(mrth::test::ModelFiles(ModelIds())), icons(&recorder) {
        installModelOperations(&recorder);
        installIconRenderer(&icons);
        setObjTypeContext(&config.archive(), &models.archive(), true, std::make_shared<Font>());
        for (const Slot& slot : Inventory())
            (void)getObjIconSprite(slot.id, slot.amount, slot.outline, slot.shadowColour,
                                   slot.textMode, IconCaching::Use, slot.label);
    }
    mrth::test::InMemoryConfigArchive config;
    mrth::test::InMemoryConfigArchive models;
    mrth::test::RecordingModelOperations recorder;
    // Declared after the recorder because its constructor takes the recorder's address: members
    // are built in declaration order and destroyed in reverse.
    mrth::test::RecordingIconRenderer icons;
};

World& Warm() {
    static World world;
    return world;
}

void BM_ItemIconInventoryRedraw(benchmark::State& state) {
    // The first call builds the world and draws the icons, so it has to come before the timed
    // loop.
    Warm();
    const std::array<Slot, Slots> slots = Inventory();
    for (auto _ : state) {
        for (const Slot& slot : slots) {
            std::shared_ptr<const Sprite> icon =
                getObjIconSprite(slot.id, slot.amount, slot.outline, slot.shadowColour,
                                 slot.textMode, IconCaching::Use, slot.label);
            benchmark::DoNotOptimize(icon);
        }
    }
    state.SetItemsProcessed(state.iterations() * Slots);
    // Half the bind calls recorded since the world was built, warm-up included. While each redraw
    // is a hit, the figure does not grow with the iterations.
    state.counters["drawn"] = static_cast<double>(Warm().icons.count("bind") / 2);
}
BENCHMARK(BM_ItemIconInventoryRedraw);

struct MapKey {
    std::int32_t packedId;
    std::int32_t amount;
    std::int32_t shadowColour;
    std::string label;
    bool operator==(const MapKey&) const = default;
};

// Starts from the label's hash and folds in each number with a factor of 31. Collisions are
// harmless, as the map then compares all four fields.
struct MapKeyHash {
    std::size_t operator()(const MapKey& key) const {
        std::size_t hash = std::hash<std::string>()(key.label);
        for (const std::int32_t field : {key.packedId, key.amount, key.shadowColour})
            hash = hash * 31 + std::hash<std::int32_t>()(field);
        return hash;
    }
};

void BM_UnorderedMapInventoryRedraw(benchmark::State& state) {
    const std::array<Slot, Slots> slots = Inventory();
    std::unordered_map<MapKey, std::shared_ptr<const Sprite>, MapKeyHash> map;
    // Packs the id into the low 16 bits, the outline from bit 16 and the text mode from bit 24:
    // slot 4, with both modes 1, gives 0x01010004. The id must stay below 65536 and the outline
    // below 256, or the fields overlap. The shifts are done unsigned to keep clear of the sign
    // bit.
    const auto keyOf = [](const Slot& slot) {
        const auto modes = static_cast<std::uint32_t>(slot.outline) |
                           static_cast<std::uint32_t>(slot.textMode) << 8;
        return MapKey{static_cast<std::int32_t>(static_cast<std::uint32_t>(slot.id) | modes << 16),
                      slot.amount, slot.shadowColour, std::string(slot.label)};
    };
    for (const Slot& slot : slots)
        map.emplace(keyOf(slot), std::make_shared<const Sprite>(ItemIconWidth, ItemIconHeight));
    for (auto _ : state) {
        for (const Slot& slot : slots) {
            // The key, with its string, is built inside the timed loop because the icon cache
            // builds one per call too. No check against end() is needed: each slot was inserted
            // above through the same keyOf.
            std::shared_ptr<const Sprite> icon = map.find(keyOf(slot))->second;
            benchmark::DoNotOptimize(icon);
        }
    }
    state.SetItemsProcessed(state.iterations() * Slots);
}
BENCHMARK(BM_UnorderedMapInventoryRedraw);

}  // namespace

BENCHMARK_MAIN();
