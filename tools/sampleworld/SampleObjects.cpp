// The sample world's objects: coins, which look like one coin, a few or a
// pile by how many lie together, bread and a log. Each model is both what
// lies on the ground and, seen from its icon angles, the inventory icon.
#include <cmath>
#include <numbers>

#include "sampleworld/ModelBuilder.h"
#include "sampleworld/SampleWorldIds.h"
#include "sampleworld/SampleWorldKinds.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;

// Coins lying flat: (x, z, height of the coin's base) each.
ModelRecord CoinsModel(const std::vector<Point3>& coins) {
    // Negative y is up, so a coin with its base at -8 spans -12 to -8. The coins share one builder
    // and come out as a single model.
    ModelBuilder model;
    FaceStyle gold;
    gold.colour = RgbToHsl(0xD9B23A);
    FaceStyle face;
    face.colour = RgbToHsl(0xF0CC55);
    face.flat = true;
    for (const Point3& coin : coins)
        model.prism(coin.x, coin.z, coin.y - 4, coin.y, 15, 15, 10, gold, &face);
    return model.record();
}

ModelRecord BreadModel() {
    ModelBuilder model;
    FaceStyle crust;
    crust.colour = RgbToHsl(0xB9793A);
    FaceStyle top;
    top.colour = RgbToHsl(0xD09A52);
    // The two parts meet at y -16, so a change to that height has to be made in both calls.
    model.prism(0, 0, -16, 0, 30, 34, 10, crust, nullptr);
    model.prism(0, 0, -30, -16, 18, 30, 10, top, &top);
    return model.record();
}

ModelRecord LogModel() {
    ModelBuilder model;
    FaceStyle bark;
    bark.colour = RgbToHsl(0x5E4128);
    bark.texture = Ids::Texture::Wood;
    bark.textureSpan = 96;
    FaceStyle cut;
    cut.colour = RgbToHsl(0xC8A272);
    cut.flat = true;
    // The centre sits one radius, 15, above the ground, so that the log's underside rests at y 0.
    model.lyingPrism(-56, 56, -15, 0, 15, 8, bark, cut);
    return model.record();
}

// The view angles are shared and only the zoom follows the model's size, from 900 for one coin to
// 1600 for the log. A model id above 65535 would wrap in the cast.
ObjTypeRecord Object(const char* name, std::int32_t model, std::uint16_t zoom) {
    ObjTypeRecord object;
    object.name = name;
    object.modelId = static_cast<std::uint16_t>(model);
    object.zoom2d = zoom;
    object.xan2d = 320;
    object.yan2d = 160;
    return object;
}

}  // namespace

void AddSampleObjects(const RegionMap&, SampleWorldContent& content) {
    content.models[Ids::Model::CoinsOne] = CoinsModel({{0, 0, 0}});
    content.models[Ids::Model::CoinsFew] = CoinsModel({{-14, 0, 6}, {12, 0, 10}, {2, -4, -12}});
    std::vector<Point3> pile;
    // Nine coins 40 degrees apart, in three layers one coin thick. Every third lies on the ground
    // near the middle, the others further out and higher: i = 0 gives (6, 0, 0), i = 1 (15, -4,
    // 13), i = 2 (3, -8, 20).
    for (std::int32_t i = 0; i < 9; ++i) {
        const double angle = 2 * std::numbers::pi * i / 9;
        const std::int32_t ring = i % 3 == 0 ? 6 : 20;
        pile.push_back({static_cast<std::int32_t>(std::lround(std::cos(angle) * ring)),
                        -4 * (i % 3), static_cast<std::int32_t>(std::lround(std::sin(angle) * ring))});
    }
    content.models[Ids::Model::CoinsMany] = CoinsModel(pile);
    content.models[Ids::Model::Bread] = BreadModel();
    content.models[Ids::Model::Log] = LogModel();

    auto& objects = content.definitions.objTypes;
    ObjTypeRecord& coins = objects[Ids::Obj::Coins] = Object("Coins", Ids::Model::CoinsOne, 900);
    coins.stackable = true;
    coins.tradeable = true;
    // The second value is the count a look starts at: one coin keeps the model above, 2 to 24 show
    // CoinsFew, 25 or more CoinsMany.
    coins.countVariants[0] = ObjTypeRecord::CountVariant{Ids::Obj::CoinsFew, 2};
    coins.countVariants[1] = ObjTypeRecord::CountVariant{Ids::Obj::CoinsMany, 25};
    // The coins reference is last used before this line, so adding further entries cannot disturb
    // it.
    objects[Ids::Obj::CoinsFew] = Object("Coins", Ids::Model::CoinsFew, 1000);
    objects[Ids::Obj::CoinsFew].stackable = true;
    objects[Ids::Obj::CoinsMany] = Object("Coins", Ids::Model::CoinsMany, 1100);
    objects[Ids::Obj::CoinsMany].stackable = true;
    objects[Ids::Obj::Bread] = Object("Bread", Ids::Model::Bread, 1100);
    objects[Ids::Obj::Bread].tradeable = true;
    objects[Ids::Obj::Log] = Object("Log", Ids::Model::Log, 1600);
}

}  // namespace mrth::test
