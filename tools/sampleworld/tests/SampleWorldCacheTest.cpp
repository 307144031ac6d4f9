// The sample world's cache as the client reads it: every file holds the
// builder's encoding of its record, the client's decoders read back what
// the records describe, and two builds give the same cache.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cachebuilder/SampleRegion.h"
#include "cachebuilder/ScriptAssembler.h"
#include "sampleworld/SampleWorld.h"
#include "sampleworld/SampleWorldData.h"
#include "sampleworld/SampleWorldIds.h"
#include "sceneview/CacheRegion.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/config/FloorOverlayType.h"
#include "tarnwick/morvith3/config/FloorUnderlayType.h"
#include "tarnwick/morvith3/config/IdentKitType.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/NpcType.h"
#include "tarnwick/morvith3/config/ObjType.h"
#include "tarnwick/morvith3/config/SeqType.h"
#include "tarnwick/morvith3/model/AnimFrameSet.h"
#include "tarnwick/morvith3/model/ModelData.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/scene/TextureProvider.h"
#include "tarnwick/morvith3/sound/SoundEffect.h"
#include "tarnwick/morvith3/sound/VorbisSample.h"
#include "tarnwick/morvith3/sound/pcm_player/RawSound.h"
#include "tarnwick/morvith3/world/LocationDecoder.h"

namespace mrth::test {
namespace {

using Ids = SampleWorldIds;

// Checks one sample cache from both ends: the bytes its archives hold and the values the client's
// code reads out of them. SetUp gets the world's records, builds the cache, then builds the
// client's region over that cache, so a test can compare what it reads through m_region with what
// m_world describes. File gives the byte comparisons their raw data, while the decoding test goes
// through the client's own lookups and loaders. The last test builds world and cache a second time
// and compares the result with m_cache.
class SampleWorldCache : public ::testing::Test {
protected:
    // A failed ASSERT here leaves SetUp at once, and gtest then skips the test body. That is why
    // the tests use m_world and m_region without checking them for null.
    void SetUp() override {
        std::string error;
        m_world = TheSampleWorld(error);
        ASSERT_NE(m_world, nullptr) << error;
        ASSERT_TRUE(BuildSampleWorldCache(m_cache, error)) << error;
        m_region = CacheRegion::Build(m_cache, error);
        ASSERT_NE(m_region, nullptr) << error;
    }
    // File 0 of the group, or another file, as the client's archive gives it.
    std::vector<std::uint8_t> File(std::int32_t archive, std::int32_t group, std::int32_t file,
                                   const tarnwick::XteaKey* key = nullptr) {
        std::shared_ptr<tarnwick::Buffer> out;
        tarnwick::Archive* const opened = m_region->archive(archive);
        // The null test has to come first because getFile is called on the same pointer. A missing
        // archive, a result other than Ready and a null buffer all come back as an empty vector,
        // so a failed read shows up as a mismatch with the bytes expected.
        if (opened == nullptr ||
            opened->getFile(out, group, file, key, true) != tarnwick::CacheResult::Ready || !out)
            return {};
        // Copies from the start of the buffer to its readable end, so the bytes stay valid after
        // the shared buffer is released.
        return {out->data(), out->data() + out->readableEnd()};
    }

    std::shared_ptr<const SampleWorld> m_world;
    SampleCache m_cache;
    // Declared after m_cache, so it is destroyed before the cache it was built from.
    std::unique_ptr<CacheRegion> m_region;
};

TEST_F(SampleWorldCache, EveryFileIsItsRecordEncoded) {
    const SampleWorldContent& content = m_world->content;
    // The encoder returns one flat list in which each entry names its own group and file within
    // archive 2, so no table of config groups is needed here.
    for (const ConfigFile& file : EncodeConfigFiles(content.definitions)) {
        SCOPED_TRACE(testing::Message() << "config group " << file.group << " file " << file.file);
        EXPECT_EQ(File(2, file.group, file.file), file.data);
    }
    for (const auto& [id, model] : content.models) {
        SCOPED_TRACE(testing::Message() << "model " << id);
        EXPECT_EQ(File(7, id, 0), EncodeModel(model, ModelFormat::Ff));
    }
    // A texture is found in two places by one id: its record is a file of group 0 in archive 9,
    // its sprite a whole group in archive 8. Texture 3 is file 3 there and group
    // SampleTextureSpriteFirstId + 3 here. A texture without a sprite makes at() throw, which
    // fails the test.
    for (const auto& [id, texture] : content.textures) {
        SCOPED_TRACE(testing::Message() << "texture " << id);
        EXPECT_EQ(File(9, 0, id), EncodeTextureRecord(texture));
        EXPECT_EQ(File(8, SampleTextureSpriteFirstId + id, 0),
                  EncodeSpriteArchive(content.textureSprites.at(id)));
    }
    // Here the set is the group and the frame id the file, unlike skeletons, which have a group
    // each and sit in file 0.
    for (const auto& [set, frames] : content.frameSets) {
        for (const auto& [id, frame] : frames) EXPECT_EQ(File(0, set, id), EncodeFrame(frame));
    }
    for (const auto& [id, skeleton] : content.skeletons) EXPECT_EQ(File(1, id, 0), EncodeSkeleton(skeleton));
    // An interface's files are numbered by their position in the vector, so reordering the vector
    // changes which file each record must match.
    for (const auto& [id, files] : content.interfaces) {
        for (std::size_t file = 0; file < files.size(); ++file)
            EXPECT_EQ(File(3, id, static_cast<std::int32_t>(file)), EncodeInterface(files[file]));
    }
    // An empty map would let the loop below pass without comparing anything, so emptiness is a
    // failure of its own.
    ASSERT_FALSE(content.soundEffects.empty());
    for (const auto& [id, effect] : content.soundEffects) EXPECT_EQ(File(4, id, 0), EncodeSoundEffect(effect));
    for (const auto& [id, sprite] : content.sprites)
        EXPECT_EQ(File(8, id, 0), EncodeSpriteArchive(sprite)) << id;
    for (const SampleScript& script : content.scripts)
        EXPECT_EQ(File(12, script.group, 0), AssembleScriptOrDie(script.text)) << script.group;
    ASSERT_FALSE(content.instruments.empty());
    for (const PlannedGroup& group : MusicSampleGroups(content.instruments))
        EXPECT_EQ(File(14, static_cast<std::int32_t>(group.id), 0), group.contents[0]) << group.id;
    const WorldMapArchives& worldMap = content.worldMap;
    // The pairs hold pointers to the three group lists, so the lists are not copied into the
    // initializer list.
    for (const auto& [archive, groups] : {std::pair{WorldMapArchives::GeographyArchive, &worldMap.geography},
                                          std::pair{WorldMapArchives::WorldMapArchive, &worldMap.worldMap},
                                          std::pair{WorldMapArchives::GroundArchive, &worldMap.ground}}) {
        ASSERT_FALSE(groups->empty()) << archive;
        for (const WorldMapGroup& group : *groups) {
            for (const WorldMapFile& file : group.files)
                EXPECT_EQ(File(archive, group.id, file.id), file.data) << archive << " " << group.id;
        }
    }
    // Map groups are looked up by name, not by number: a square at x 50, y 51 has the suffix
    // "50_51" and the groups "m50_51", "e50_51" and "l50_51".
    tarnwick::Archive& maps = *m_region->archive(5);
    for (const SampleRegionSquare& square : SampleRegionSquares) {
        const std::string suffix = std::to_string(square.x) + "_" + std::to_string(square.y);
        SCOPED_TRACE(suffix);
        EXPECT_EQ(File(5, maps.getGroupId("m" + suffix), 0),
                  EncodeTerrainSquare(content.terrain.at({square.x, square.y})));
        EXPECT_EQ(File(5, maps.getGroupId("e" + suffix), 0),
                  EncodeEnvironment(content.environments.at({square.x, square.y})));
        // The location files are enciphered with the square's key.
        const std::vector<std::uint8_t> locations =
            File(5, maps.getGroupId("l" + suffix), 0, &square.key);
        // Equality with the plain encoding also shows that the square's key deciphered the file.
        // The bytes read, not the expected ones, then go to the client's decoder, whose result is
        // compared by location count.
        EXPECT_EQ(locations, EncodeLocationFile(content.locations.at({square.x, square.y})));
        const auto read = tarnwick::readLocationFile(locations);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->size(), content.locations.at({square.x, square.y}).size());
    }
}

TEST_F(SampleWorldCache, TheClientsDecodersReadWhatTheRecordsDescribe) {
    const SampleDefinitions& definitions = m_world->content.definitions;
    for (const auto& [id, record] : definitions.locTypes) {
        SCOPED_TRACE(testing::Message() << "location " << id);
        const auto loc = tarnwick::getLocType(id);
        // A field the record leaves out must read back as the client's default: an empty name
        // here, a size of 1 below.
        EXPECT_EQ(loc->m_name, record.name.value_or(""));
        EXPECT_EQ(loc->m_sizeX, record.sizeX.value_or(1));
        EXPECT_EQ(loc->m_collisionType, record.noCollision ? 0 : 2);
        // Shaped models (the sound-only ground decorations) or unshaped ones.
        ASSERT_EQ(loc->m_modelIds.size(), record.models ? record.models->size()
                                                        : record.unshapedModels->size());
        EXPECT_TRUE(loc->areModelsReady());
    }
    const auto villager = tarnwick::getNpcType(Ids::Npc::Villager);
    EXPECT_EQ(villager->m_name, "Villager");
    EXPECT_EQ(villager->m_actions[0], "Talk-to");
    EXPECT_EQ(villager->m_modelIds.size(), static_cast<std::size_t>(Ids::Kit::BodyParts));
    EXPECT_EQ(villager->m_standSequence, Ids::Seq::Stand);
    EXPECT_EQ(villager->m_walkSequences[0], Ids::Seq::Walk);
    const auto coins = tarnwick::getObjType(Ids::Obj::Coins);
    EXPECT_EQ(coins->m_name, "Coins");
    EXPECT_EQ(coins->m_modelId, Ids::Model::CoinsOne);
    // A list shorter than two entries yields -1, so it fails as a mismatch instead of being read
    // past its end.
    EXPECT_EQ(coins->m_countObjIds.size() >= 2 ? coins->m_countObjIds[1] : -1, Ids::Obj::CoinsMany);
    for (const auto& [id, record] : definitions.identKits) {
        const auto kit = tarnwick::getIdentKitType(id);
        // The body part is dereferenced unchecked, so a kit record must set it.
        EXPECT_EQ(kit->m_bodyPart, *record.bodyPart);
        EXPECT_TRUE(kit->isModelReady());
    }
    const auto walk = tarnwick::getSeqType(Ids::Seq::Walk);
    // The sequence's frame list and the frame set it draws on are counted separately, so both must
    // change together with WalkFrames.
    EXPECT_EQ(walk->m_frameIds.size(), static_cast<std::size_t>(Ids::Frames::WalkFrames));
    const auto frames = tarnwick::getAnimFrameSet(Ids::Frames::Walk);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->m_frames.size(), static_cast<std::size_t>(Ids::Frames::WalkFrames));
    ASSERT_NE(tarnwick::getAnimFrameSet(Ids::Frames::Stand), nullptr);
    for (const auto& [id, record] : definitions.underlays) {
        EXPECT_EQ(tarnwick::getFloorUnderlayType(id)->m_rgb, static_cast<std::int32_t>(*record.rgb));
    }
    for (const auto& [id, record] : definitions.overlays) {
        const tarnwick::FloorOverlayType* const overlay = tarnwick::getFloorOverlayType(id);
        // An overlay without a texture reads as -1. The braces widen the record's value to the
        // same type as that -1, and would reject a narrowing conversion.
        EXPECT_EQ(overlay->m_texture, record.texture ? std::int32_t{*record.texture} : -1);
        EXPECT_EQ(overlay->m_rgb, static_cast<std::int32_t>(*record.rgb));
    }
    // Every model decodes whole, with the record's counts.
    for (const auto& [id, record] : m_world->content.models) {
        SCOPED_TRACE(testing::Message() << "model " << id);
        const auto model = tarnwick::ModelData::tryLoad(*m_region->archive(7), id);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->m_vertexCount, static_cast<std::int32_t>(record.vertexCount()));
        EXPECT_EQ(model->m_faceCount, static_cast<std::int32_t>(record.faceCount()));
    }
    // Every sound effect loads, its tones where the record has them.
    for (const auto& [id, record] : m_world->content.soundEffects) {
        SCOPED_TRACE(testing::Message() << "sound " << id);
        const auto effect = tarnwick::SoundEffect::Load(*m_region->archive(4), id, 0);
        ASSERT_NE(effect, nullptr);
        // Compares presence slot by slot, so a tone that is lost, added or moved to another slot
        // fails even when the total stays the same.
        for (std::size_t slot = 0; slot < record.tones.size(); ++slot)
            EXPECT_EQ(effect->tones[slot] != nullptr, record.tones[slot].has_value());
        // The expected length is computed from the record by SoundEffectSamples, so this ties the
        // builder's arithmetic to the client's synthesis.
        EXPECT_EQ(effect->ToRawSound()->samples.size(),
                  static_cast<std::size_t>(SoundEffectSamples(record)));
    }
    // Every instrument sample decodes over the archive's setup, as long as
    // its source and with its loop.
    tarnwick::VorbisSample::ForgetSharedSetup();
    for (const SampleInstrument& instrument : m_world->content.instruments) {
        SCOPED_TRACE(instrument.name);
        auto sample = tarnwick::VorbisSample::Load(*m_region->archive(14), instrument.group, 0);
        ASSERT_NE(sample, nullptr);
        const std::shared_ptr<tarnwick::RawSound> sound = sample->ToRawSound(nullptr);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->samples.size(), instrument.samples.size());
        EXPECT_EQ(sound->loopStart, instrument.loop.start);
        EXPECT_EQ(sound->loopEnd, instrument.loop.end);
        EXPECT_EQ(sound->pingPong, instrument.loop.pingPong);
    }
    // The call is static and names no archive, so it is made on both sides of the loop: before it
    // so the samples start from this region's setup, after it so that setup is not left for a
    // later test.
    tarnwick::VorbisSample::ForgetSharedSetup();
    // Every texture paints from its sprite, with the record's average.
    const auto pixels = m_region->textures().getAllPixels();
    ASSERT_EQ(pixels.size(), m_world->content.textures.size());
    for (const auto& [id, record] : m_world->content.textures) {
        // A painted texture is 128 by 128, which makes 16384 pixels.
        EXPECT_EQ(pixels.at(id).size(), 128u * 128u);
        EXPECT_EQ(m_region->textures().getAverageColour(id), record.averageColour);
    }
}

TEST_F(SampleWorldCache, TwoBuildsGiveTheSameCache) {
    std::string error;
    // Built from region.txt into a fresh object instead of taken from TheSampleWorld, so the
    // parsing and building steps are repeated too.
    SampleWorld again;
    ASSERT_TRUE(BuildSampleWorld(SampleWorldDataFile("region.txt"), "region.txt", again, error)) << error;
    const SampleCache rebuilt =
        BuildContentCache(EncodeSampleWorld(again.content), SampleWorldCacheOptions());
    // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would try to print the
    // contents of both sides.
    EXPECT_TRUE(rebuilt.masterIndex == m_cache.masterIndex);
    // Must stop the test on a difference, since the loop uses one index for both lists. Archives
    // are matched by position, so their order counts as part of the result.
    ASSERT_EQ(rebuilt.archives.size(), m_cache.archives.size());
    for (std::size_t a = 0; a < rebuilt.archives.size(); ++a) {
        SCOPED_TRACE(rebuilt.archives[a].id);
        EXPECT_TRUE(rebuilt.archives[a].indexContainer == m_cache.archives[a].indexContainer);
        EXPECT_TRUE(rebuilt.archives[a].groups == m_cache.archives[a].groups);
    }
}

}  // namespace
}  // namespace mrth::test
