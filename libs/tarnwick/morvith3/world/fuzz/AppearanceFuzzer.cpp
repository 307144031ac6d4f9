// Any bytes as a player's appearance block, over the sample definitions
// with recorded model operations: a block that does not fit is refused and
// changes nothing; an accepted one builds (or stands in) a body, answers its
// hash and goes through the designer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/SampleConfig.h"
#include "modelrecorder/RecordingModelOperations.h"
#include "tarnwick/morvith3/config/IdentKitType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"

namespace {

using namespace mrth::tarnwick;

struct AppearanceWorld {
    AppearanceWorld()
        : config(mrth::test::SampleConfigFiles()),
          models(mrth::test::ModelFiles(mrth::test::SampleModelIds())),
          scope(recorder) {
        setIdentKitTypeArchives(&config.archive(), &models.archive());
        setObjTypeContext(&config.archive(), &models.archive(), true);
        setNpcTypeArchives(&config.archive(), &models.archive());
    }
    mrth::test::InMemoryConfigArchive config;
    mrth::test::InMemoryConfigArchive models;
    mrth::test::RecordingModelOperations recorder;
    mrth::test::ScopedModelOperations scope;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static AppearanceWorld world;
    world.recorder.clearLog();
    world.recorder.forgetRecords();
    // An exact-size block, so a read past it is a read past its storage.
    Buffer block(size);
    if (size > 0) std::memcpy(block.data(), data, size);
    block.setPosition(0);
    Player player;
    if (!player.decodeAppearance(block, {0, size % 2 == 0})) {
        if (player.m_appearance) __builtin_trap();
        return 0;
    }
    PlayerAppearance& look = *player.m_appearance;
    (void)player.getModel(0);
    (void)look.getHash();
    for (std::int32_t part = -1; part <= 7; ++part) look.changeKit(part, part % 2 == 0);
    for (std::int32_t colour = -1; colour <= 5; ++colour) look.changeColour(colour, colour > 1);
    look.setBodyType(1 - look.m_bodyType);
    Buffer design(13);
    look.encodeDesign(design);
    if (design.position() != 13) __builtin_trap();
    (void)player.getModel(0);
    return 0;
}
