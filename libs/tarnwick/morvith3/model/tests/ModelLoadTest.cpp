/*
 * Drives model, skeleton and frame-set loading from archive bytes to usable objects. Files are put
 * into in-memory archives, either hand-made ones or those of the builder's sample cache, then read
 * back through the tryLoad functions, and the decoded data is lit and measured. A null result
 * stands for a file that is pending, refused, empty or unlisted, so the tests tell these apart by
 * the log and by asking again. The location test also sets process-wide archive pointers and model
 * caches, and puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <set>

#include "cachebuilder/ConfigArchive.h"
#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/LoadingCache.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SampleModels.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/model/AnimBoneSet.h"
#include "tarnwick/morvith3/model/AnimFrameSet.h"
#include "tarnwick/morvith3/model/ModelOperations.h"
#include "tarnwick/morvith3/model/Skeleton.h"
#include "tarnwick/morvith3/model/tests/ModelTestSupport.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "testsupport/CapturedLog.h"

namespace mrth::tarnwick::modeltest {
namespace {

// Groups 5 (a model), 6 (broken), 7 (an empty file); 8 is not listed.
std::vector<test::ConfigFile> LoadFiles() {
    // The seed is constant and the request asks for 10 vertices and 12 faces; the tests below
    // assert exactly those two counts.
    test::SeededRandom random(1);
    const Bytes valid =
        Encode(RandomModelRecord(random, ModelFormat::Ff, {10, 12, 2}, true), ModelFormat::Ff);
    // Broken differs from valid in one byte, so a refusal can be put down to that count and to
    // nothing else in the file.
    Bytes broken = valid;
    broken[broken.size() - 23] = 0xFF;  // the vertex count's high byte: far past the file
    return {{5, 0, valid}, {6, 0, broken}, {7, 0, {}}};
}

TEST(ModelLoad, TryLoadDecodesReadyFilesAndLogsARefusedGroupOnce) {
    test::InMemoryConfigArchive models(LoadFiles());
    const auto log = test::CapturedLog::Attach();
    const std::shared_ptr<ModelData> loaded = ModelData::tryLoad(models.archive(), 5);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->m_vertexCount, 10);
    EXPECT_FALSE(ModelData::tryLoad(models.archive(), 6));
    // Asked for a second time on purpose: the result is null again, but the log must still hold
    // one line for model 6.
    EXPECT_FALSE(ModelData::tryLoad(models.archive(), 6));
    EXPECT_FALSE(ModelData::tryLoad(models.archive(), 7));
    EXPECT_FALSE(ModelData::tryLoad(models.archive(), 8));
    test::CapturedLog::Detach(log);
    EXPECT_EQ(log->Count("Model 6 refused: sections pass the footer"), 1u);
    // Counting the bare word as well shows that the empty group 7 and the unlisted group 8 gave
    // null without logging a refusal.
    EXPECT_EQ(log->Count("refused"), 1u);
}

// A null for a held file must not be remembered as a failure: the same call succeeds once the file
// is released.
TEST(ModelLoad, APendingFileIsAskedForAgain) {
    test::InMemoryConfigArchive models(LoadFiles());
    models.hold(5);
    EXPECT_FALSE(ModelData::tryLoad(models.archive(), 5));
    models.release(5);
    EXPECT_TRUE(ModelData::tryLoad(models.archive(), 5));
}

// Goes through the installed operations table instead of calling ModelData and Model directly, so
// it also shows that the table is filled in.
TEST(ModelLoad, TheInstalledOperationsDecodeLightAndRefill) {
    test::InMemoryConfigArchive models(LoadFiles());
    ModelOperations& operations = modelOperations();
    const std::shared_ptr<ModelData> data = operations.loadModelData(models.archive(), 5);
    ASSERT_TRUE(data);
    const std::shared_ptr<Model> lit = operations.light(*data, {64, 768, -50, -10, -50});
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->m_faceCount, 12);
    // After lighting, the source data itself holds vertex normals, although it was passed in as
    // the thing to read.
    EXPECT_TRUE(data->m_vertexNormals);
    const std::shared_ptr<Model> scratch =
        operations.toSharedSequenceModel(*lit, AlphaSharing::Shared);
    EXPECT_EQ(scratch->m_vertexCount, 10);
    EXPECT_EQ(scratch->m_scratch, 1);
    operations.scale(*scratch, 256, 256, 256);
    // Scale factors are in 128ths, so 256 doubles. For a nonzero coordinate this would also fail
    // if the scratch shared its vertex array with the lit model.
    EXPECT_EQ(scratch->m_vertexX[0], 2 * lit->m_vertexX[0]);
}

// As a new user: the builder's loading cache holds a models archive whose
// every model decodes through tryLoad and lights, in all four formats.
TEST(ModelLoad, EveryModelOfTheLoadingCacheDecodesAndLights) {
    const test::SampleCache cache = test::BuildLoadingCache();
    std::vector<test::ConfigFile> files;
    std::set<std::uint8_t> endings;
    for (const test::SampleFile& file : cache.files) {
        // The models of the sample cache are filed under archive 7.
        if (file.archive != 7) continue;
        files.push_back({file.group, file.file, file.data});
        // The set keeps one entry per distinct last byte, so many files of one format count once.
        endings.insert(file.data.back());
    }
    const std::vector<std::int32_t> ids = test::SampleModelIds();
    // One file is expected per id. A surplus or a gap shows here, before the loop reports it as a
    // failed load.
    ASSERT_EQ(files.size(), ids.size());
    EXPECT_GE(endings.size(), 3u);  // FD, FE, FF and the oldest format's own
    test::InMemoryConfigArchive models(files);
    for (const std::int32_t id : ids) {
        SCOPED_TRACE(id);
        const std::shared_ptr<ModelData> data = ModelData::tryLoad(models.archive(), id);
        ASSERT_TRUE(data);
        EXPECT_GT(data->m_faceCount, 0);
        const std::shared_ptr<Model> lit = data->light(64, 768, -50, -10, -50);
        EXPECT_EQ(lit->m_faceCount, data->m_faceCount);
        lit->calculateBoundsCylinder();
        // A model without vertices has diameter 1, so a larger value means that real geometry was
        // measured.
        EXPECT_GT(lit->m_diameter, 1);
    }
}

// As a new user: the frame sets the sample sequences name load from the
// loading cache's animations and skeletons archives, every frame decoded on
// one shared skeleton; the skeletal animation's skeleton carries its bones.
TEST(ModelLoad, FrameSetsOfTheLoadingCacheLoad) {
    const test::SampleCache cache = test::BuildLoadingCache();
    std::vector<test::ConfigFile> animationFiles;
    std::vector<test::ConfigFile> skeletonFiles;
    for (const test::SampleFile& file : cache.files) {
        if (file.archive == 0) animationFiles.push_back({file.group, file.file, file.data});
        if (file.archive == 1) skeletonFiles.push_back({file.group, file.file, file.data});
    }
    // The second argument repeats the archive number the files were filtered by: 0 for animations,
    // 1 for skeletons.
    test::InMemoryArchive animations(animationFiles, 0, ArchiveOptions{});
    test::InMemoryArchive skeletons(skeletonFiles, 1, ArchiveOptions{});
    // Frames lists the ids that must be filled, in ascending order, because the last one gives the
    // expected length: set 1 with 0, 3 and 4 has five slots. Slots 1 and 2 are not checked.
    struct Case {
        std::int32_t set;
        std::vector<std::int32_t> frames;
    };
    for (const Case& c : {Case{1, {0, 3, 4}}, Case{2, {0, 1}}, Case{3, {0}}}) {
        SCOPED_TRACE(c.set);
        const auto set = AnimFrameSet::tryLoad(animations.archive(), skeletons.archive(), c.set);
        ASSERT_TRUE(set);
        EXPECT_EQ(set->m_frames.size(), static_cast<std::size_t>(c.frames.back() + 1));
        for (const std::int32_t id : c.frames) {
            ASSERT_FALSE(set->m_frames[static_cast<std::size_t>(id)].empty()) << id;
            EXPECT_EQ(set->m_frames[static_cast<std::size_t>(id)].m_skeleton,
                      set->m_frames[static_cast<std::size_t>(c.frames[0])].m_skeleton);
        }
    }
    // Frame 3 of set 1: the origin inserted before the rotation it moves by.
    const auto walk = AnimFrameSet::tryLoad(animations.archive(), skeletons.archive(), 1);
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->m_frames[3].m_transforms, (std::vector<std::int32_t>{0, 1, 2, 4}));
    EXPECT_TRUE(walk->frameHasAlpha(3));

    std::shared_ptr<Buffer> file;
    // Asserted, because the buffer is dereferenced below and starts out null.
    ASSERT_EQ(skeletons.archive().getFile(file, 2, 0, nullptr, true), CacheResult::Ready);
    Skeleton withBones;
    std::string error;
    ASSERT_TRUE(
        withBones.decode(2, {file->data(), static_cast<std::size_t>(file->remaining())}, error))
        << error;
    ASSERT_TRUE(withBones.m_bones);
    EXPECT_EQ(withBones.m_bones->getCount(), 2);
}

// The location builders, with the installed operations, light the sample
// models they name.
TEST(ModelLoad, LocationsBuildLitModelsFromTheModelsArchive) {
    test::InMemoryConfigArchive config(test::SampleConfigFiles());
    std::vector<test::ConfigFile> modelFiles;
    for (const std::int32_t id : test::SampleModelIds())
        modelFiles.push_back({id, 0, test::SampleModelFile(id)});
    test::InMemoryConfigArchive models(modelFiles);
    // The location code keeps these addresses and reads through them in getLocType and getModel,
    // so both archives must stay alive until the pointers are set back to null.
    setLocTypeArchives(&config.archive(), &models.archive(), false);
    struct Case {
        std::int32_t loc, shape, model;
    };
    // The wall's first shape, the decoration and the rock: one model each.
    for (const Case& c : {Case{0, 0, 100}, Case{1, 4, 102}, Case{5, 10, 107}}) {
        SCOPED_TRACE(c.loc);
        // The expected counts come from decoding the same bytes directly, without the archive or
        // the location code.
        const auto expected = Decode(test::SampleModelFile(c.model));
        ASSERT_TRUE(expected);
        const std::shared_ptr<const Model> lit =
            getLocType(c.loc)->getModel(c.shape, 0, 0, 640, 0, 640);
        ASSERT_TRUE(lit);
        EXPECT_EQ(lit->m_faceCount, expected->m_faceCount);
        EXPECT_EQ(lit->m_vertexCount, expected->m_vertexCount);
    }
    // A location whose model the archive lacks has none.
    EXPECT_FALSE(getLocType(11)->getModel(10, 0, 0, 640, 0, 640));
    setLocTypeArchives(nullptr, nullptr, false);
    // The caches are shared by the whole process. Left filled, they could hand models built from
    // this test's archives to a later test.
    LocModels& cached = locModels();
    cached.m_data.clear();
    cached.m_shaped.clear();
    cached.m_lit.clear();
}

}  // namespace
}  // namespace mrth::tarnwick::modeltest
