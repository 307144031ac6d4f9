// The location model builders through the recording model operations: the
// calls and share flags, the three caches and their keys, the unlit
// branch, the light terms, ground contouring and animation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "cachebuilder/LocTypeRecord.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SeqTypeRecord.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"

namespace mrth::tarnwick {
namespace {

using configtest::Log;
using configtest::ModelWorld;

// The values double as config file ids and as the first term of the cache keys: the tests look up
// id * 1024 plus the rest, so renumbering a location moves its keys too.
enum Loc : std::int32_t {
    Shaped = 1,          // 50 shape 4, 51 shape 10, 52 shape 0; one recolour
    Unshaped = 2,        // 53 and 54, mirrored
    ShapedMirrored = 3,  // 55 shape 10, mirrored
    Reshaped = 4,        // 56; resized, moved, one retexture
    Unlit = 5,           // 57 shape 10, unlit, ambient 10, contrast 5
    Missing = 6,         // 99, not in the model archive
    Contoured = 7,       // 58 shape 10, contour limit 512
    UnlitContoured = 8,  // 59, unlit, contoured flat
    Single = 9,          // 60 alone, no shapes
};
// Left out of the id list the fixture passes to its world, so loading it is logged as "load 99 ->
// none".
constexpr std::int32_t MissingLocModel = 99;

// Encodes one record per location, plus a sequence, into the config files the world is built from.
// Fields left unset keep their defaults, and expected logs depend on those: Reshaped sets just
// modelSizeX, so its resize reads 64 128 128.
std::vector<test::ConfigFile> LocFiles() {
    std::map<std::int32_t, test::LocTypeRecord> locs;
    locs[Shaped].models = {{50, 4}, {51, 10}, {52, 0}};
    locs[Shaped].recolours = {{1, 2}};
    // One inner list with two ids: both models are loaded and then merged into one. For Reshaped,
    // Missing and the like, the inner list holds a single id and no merge is logged.
    locs[Unshaped].unshapedModels = {{53, 54}};
    locs[Unshaped].mirrored = true;
    locs[ShapedMirrored].models = {{55, 10}};
    locs[ShapedMirrored].mirrored = true;
    locs[Reshaped].unshapedModels = {{56}};
    locs[Reshaped].modelSizeX = 64;
    locs[Reshaped].offsetX = 1;
    locs[Reshaped].offsetHeight = 2;
    locs[Reshaped].offsetY = 3;
    locs[Reshaped].retextures = {{5, 6}};
    locs[Unlit].models = {{57, 10}};
    locs[Unlit].unlitModel = true;
    locs[Unlit].ambient = 10;
    locs[Unlit].contrast = 5;
    locs[Missing].unshapedModels = {{MissingLocModel}};
    locs[Contoured].models = {{58, 10}};
    // A stored 2 reaches the contour calls as the limit 512, that is 2 * 256.
    locs[Contoured].contourGround = 2;
    locs[Contoured].ambient = -20;
    locs[Contoured].contrast = 3;
    locs[UnlitContoured].unshapedModels = {{59}};
    locs[UnlitContoured].unlitModel = true;
    locs[UnlitContoured].contourFlat = true;
    locs[Single].unshapedModels = {{60}};
    std::vector<test::ConfigFile> files;
    for (const auto& [id, record] : locs)
        files.push_back({ConfigGroups::Loc, id, test::EncodeLocType(record)});
    test::SeqTypeRecord sequence;
    // The frame value packs the frame set in the high 16 bits and the index in the low 16: 0x10002
    // is set 1, frame 2, which the log shows as "loadFrames 1" and "animate seq f1 2".
    sequence.frames = {{4, 0x10002}};
    files.push_back({ConfigGroups::Seq, 0, test::EncodeSeqType(sequence)});
    return files;
}

// Each test constructs its own world, so logged names start again at d1 and m1. Within one test
// the numbers run on, and adding a call early shifts the names expected later.
class LocModelTest : public testing::Test {
protected:
    LocModelTest() : m_world(LocFiles(), {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60}) {}

    // The caches belong to the object locModels() returns, not to the fixture. A test that
    // compares several cold loads has to empty them itself.
    static void ClearCaches() {
        LocModels& models = locModels();
        models.m_data.clear();
        models.m_shaped.clear();
        models.m_lit.clear();
    }
    static std::uint64_t Key(std::int32_t value) { return definitionKey(value); }

    // take() returns the calls logged since the last take and empties the log, which also restarts
    // the recorder's counts.
    ModelWorld m_world;
};

TEST_F(LocModelTest, ModelDataCallsByShapeRotationAndMirroring) {
    // served tells whether the location has a model for the shape; when it is false, firstModel is
    // not read. A location without shapes is served for shape 10 and not for shape 4.
    struct Case {
        std::int32_t loc;
        std::int32_t shape;
        bool served;
        bool mirroredType;
        bool shaped;
        std::int32_t firstModel;
    };
    const Case cases[] = {
        {Shaped, 4, true, false, true, 50},         {Shaped, 10, true, false, true, 51},
        {Shaped, 0, true, false, true, 52},         {Shaped, 22, false, false, true, 0},
        {Unshaped, 10, true, true, false, 53},      {Unshaped, 4, false, true, false, 0},
        {ShapedMirrored, 10, true, true, true, 55}, {Single, 10, true, false, false, 60},
    };
    // The index is the number of quarter turns. Index 0 means no turn and has no name, so the
    // search below starts at 1.
    const char* const turns[] = {nullptr, "rotateY90", "rotateY180", "rotateY270"};
    for (const Case& c : cases) {
        for (std::int32_t rotation = 0; rotation < 8; ++rotation) {
            SCOPED_TRACE(testing::Message() << "location " << c.loc << " shape " << c.shape
                                            << " rotation " << rotation);
            // Without this, a model loaded for an earlier rotation would come from the data cache
            // and the log would not begin with a load.
            ClearCaches();
            m_world.take();
            const auto data = getLocType(c.loc)->loadModelData(c.shape, rotation);
            const Log log = m_world.take();
            ASSERT_EQ(data != nullptr, c.served);
            if (!c.served) {
                EXPECT_TRUE(log.empty());
                continue;
            }
            // Must stay fatal, because front() on an empty log is undefined.
            ASSERT_FALSE(log.empty());
            // rfind with position 0 tests for a prefix. The number after "d" is left open because
            // it keeps growing over the cases.
            EXPECT_EQ(log.front().rfind("load " + std::to_string(c.firstModel) + " -> d", 0), 0u);
            // Shaped models mirror when the rotation's half differs from the
            // type's flag; without shapes the type's flag alone decides.
            const bool mirror = c.shaped ? (rotation > 3) != c.mirroredType : c.mirroredType;
            std::size_t mirrors = 0;
            std::size_t eighths = 0;
            std::size_t quarter = 0;
            for (const std::string& line : log) {
                // A matching line adds 1 to mirrors or eighths, while a quarter turn adds its
                // index: for rotation 7, 7 & 3 is 3 and one "rotateY270" gives 3.
                mirrors += line.rfind("mirror", 0) == 0;
                eighths += line.rfind("rotateY45", 0) == 0;
                for (std::size_t t = 1; t < 4; ++t)
                    quarter += line.rfind(std::string(turns[t]) + " ", 0) == 0 ? t : 0;
            }
            // Mirroring happens on each loaded model before the merge, so the two models of
            // Unshaped give two mirror calls.
            const std::size_t loads = c.loc == Unshaped ? 2 : 1;
            EXPECT_EQ(mirrors, mirror ? loads : 0u);
            // Rotations 4 to 7 add an eighth turn for shape 4 alone; for the other shapes they
            // change at most the mirroring.
            EXPECT_EQ(eighths, c.shape == 4 && rotation > 3 ? 1u : 0u);
            EXPECT_EQ(quarter, static_cast<std::size_t>(rotation & 3));
            // The cached data sit under the model id, + 65536 when mirrored.
            EXPECT_TRUE(locModels().m_data.contains(Key(c.firstModel + (mirror ? 65536 : 0))));
            // The opposite form must be absent, as the two must not share an entry. Shape 4 of
            // Shaped at rotation 5 is mirrored, so 50 + 65536 = 65586 is present and 50 is not.
            EXPECT_FALSE(locModels().m_data.contains(Key(c.firstModel + (mirror ? 0 : 65536))));
        }
    }
}

// The rows share the caches, so their order matters: the second Unshaped row starts at the merge
// because d5 and d6 are already cached, while the merged result is made anew. In a copy line a
// letter marks a part shared with the source and a dash a part of its own. v is dashed when the
// copy is turned, moved or resized, c when it is recoloured and t when it is retextured, so that
// the cached source stays unchanged.
TEST_F(LocModelTest, GoldenCallSequences) {
    struct Case {
        std::int32_t loc;
        std::int32_t shape;
        std::int32_t rotation;
        Log expected;
    };
    const Case cases[] = {
        {Shaped,
         4,
         5,
         {"load 50 -> d1", "mirror d1", "copy d1 --ta -> d2", "rotateY45 d2",
          "translate d2 45 0 -45", "rotateY90 d2", "recolour d2 1 2"}},
        {Shaped, 10, 0, {"load 51 -> d3", "copy d3 v-ta -> d4", "recolour d4 1 2"}},
        {Unshaped,
         10,
         0,
         {"load 53 -> d5", "mirror d5", "load 54 -> d6", "mirror d6", "merge d5 d6 -> d7",
          "copy d7 vcta -> d8"}},
        {Unshaped, 10, 5, {"merge d5 d6 -> d9", "copy d9 -cta -> d10", "rotateY90 d10"}},
        {Reshaped,
         10,
         2,
         {"load 56 -> d11", "copy d11 -c-a -> d12", "rotateY180 d12", "retexture d12 5 6",
          "resize d12 64 128 128", "translate d12 1 2 3"}},
        {Single, 10, 0, {"load 60 -> d13", "copy d13 vcta -> d14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "location " << c.loc << " rotation " << c.rotation);
        ASSERT_NE(getLocType(c.loc)->loadModelData(c.shape, c.rotation), nullptr);
        // Taking the log per row leaves just that row's calls, compared in full and in order.
        EXPECT_EQ(m_world.take(), c.expected);
    }
}

TEST_F(LocModelTest, ShapedAndLitModelsAreCachedByIdShapeAndRotation) {
    const auto shaped = getLocType(Shaped);
    const LocRenderable first = shaped->buildModel(10, 1, 0, 0, 0, 0);
    ASSERT_TRUE(first.m_model);
    // A lit location fills m_model and leaves m_data empty; an unlit one does the reverse.
    EXPECT_FALSE(first.m_data);
    EXPECT_EQ(m_world.recorder().count("light"), 1u);
    m_world.take();
    // Same id, shape and rotation: a hit, no calls, the same model.
    EXPECT_EQ(shaped->buildModel(10, 1, 0, 0, 0, 0).m_model, first.m_model);
    EXPECT_TRUE(m_world.take().empty());
    // The key is 1 * 1024 + 80 + 1 = 1105. Rotation takes the low three bits and the shape starts
    // at 8, so rotations 0 to 7 never run into the next shape.
    EXPECT_TRUE(locModels().m_shaped.contains(Key(Shaped * 1024 + 10 * 8 + 1)));
    // Another rotation is another entry; its data come from the data cache.
    (void)shaped->buildModel(10, 2, 0, 0, 0, 0);
    // The model data are cached before turning, so a new rotation needs a new copy and new
    // lighting but no load.
    EXPECT_EQ(m_world.recorder().count("load"), 0u);
    EXPECT_TRUE(locModels().m_shaped.contains(Key(Shaped * 1024 + 10 * 8 + 2)));

    // Without shapes the shape is not in the key.
    (void)getLocType(Unshaped)->getModel(10, 3, 0, 0, 0, 0);
    EXPECT_TRUE(locModels().m_lit.contains(Key(Unshaped * 1024 + 3)));
    const auto lit = getLocType(Unshaped)->getModel(10, 3, 0, 0, 0, 0);
    // Counted since the last take: one light for the rotation 2 build above and one for the first
    // getModel. The second getModel is a hit and adds none.
    EXPECT_EQ(m_world.recorder().count("light"), 2u);  // the first getModel only
    // The lit cache and the shaped cache are apart.
    EXPECT_FALSE(locModels().m_shaped.contains(Key(Unshaped * 1024 + 3)));
    // With neither a sequence nor contouring there is nothing to change, so the cached lit model
    // itself is returned.
    EXPECT_EQ(getLocType(Unshaped)->getAnimatedModel(10, 3, 0, 0, 0, 0, nullptr, 0), lit);
}

TEST_F(LocModelTest, TheLightTermsStandAsWritten) {
    // ambient -20 + 64; contrast 3 × 5, then × 5 + 768.
    (void)getLocType(Contoured)->getModel(10, 0, 0, 0, 0, 0);
    EXPECT_EQ(m_world.take(),
              (Log{"load 58 -> d1", "copy d1 vcta -> d2", "light d2 44 843 -50 -10 -50 -> m1",
                   "contour m1 0 0 0 0 512 -> m2"}));
}

TEST_F(LocModelTest, UnlitModelsAreHandedOutAsCopiesWithTheirOwnRenderTypes) {
    const auto loc = getLocType(Unlit);
    const LocRenderable first = loc->buildModel(10, 0, 0, 0, 0, 0);
    ASSERT_TRUE(first.m_data);
    EXPECT_FALSE(first.m_model);
    EXPECT_EQ(m_world.take(),
              (Log{"load 57 -> d1", "copy d1 vcta -> d2", "normals d2", "copyOwnRenderTypes d2 -> d3"}));
    // ambient 10 + 64; contrast 25 × 5 + 768, on the cached data and the copy.
    EXPECT_EQ(first.m_data->m_ambient, 74);
    EXPECT_EQ(first.m_data->m_contrast, 893);
    // The key is 5 * 1024 + 80 + 0 = 5200. Unlit data share the m_shaped cache with lit models, in
    // the entry's m_data.
    const auto cached = locModels().m_shaped.find(Key(Unlit * 1024 + 10 * 8));
    ASSERT_TRUE(cached && cached->m_data);
    EXPECT_NE(cached->m_data, first.m_data);
    EXPECT_EQ(m_world.recorder().nameOf(cached->m_data.get()), "d2");
    const LocRenderable second = loc->buildModel(10, 0, 0, 0, 0, 0);
    // A hit skips the load, the first copy and the normals, but still makes a fresh copy for the
    // caller, so two callers never hold the same data.
    EXPECT_EQ(m_world.take(), (Log{"copyOwnRenderTypes d2 -> d4"}));
    EXPECT_NE(second.m_data, first.m_data);
    // getModel lights whatever unlitModel says.
    ASSERT_TRUE(loc->getModel(10, 0, 0, 0, 0, 0));
    // No load, since d1 is still cached, but a new copy is lit: the unlit d2 in the shaped cache
    // is not reused.
    EXPECT_EQ(m_world.take(), (Log{"copy d1 vcta -> d5", "light d5 74 893 -50 -10 -50 -> m1"}));
}

TEST_F(LocModelTest, ContouredModelsAreBentCopies) {
    const auto loc = getLocType(UnlitContoured);
    ASSERT_TRUE(loc->buildModel(10, 0, 1, 200, -30, 300));
    const Log log = m_world.take();
    // Guards the indexing below. The first three calls are the load, the copy and the normals, as
    // for any unlit model built cold.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[3], "copyOwnRenderTypes d2 -> d3");
    // The arguments after the rotation are passed through in order, followed by the limit, which
    // is 0 for a flat contour. The result is the new d4, so the cached d2 keeps its shape.
    EXPECT_EQ(log[4], "contour d3 1 200 -30 300 0 -> d4");

    const auto contoured = getLocType(Contoured);
    const LocRenderable lit = contoured->buildModel(10, 0, 2, 10, 20, 30);
    EXPECT_EQ(m_world.take().back(), "contour m1 2 10 20 30 512 -> m2");
    EXPECT_EQ(m_world.recorder().nameOf(lit.m_model.get()), "m2");
}

TEST_F(LocModelTest, AnimatedModels) {
    const auto sequence = getSeqType(0);
    // Set 1 needs at least three frames, because the sequence asks for index 2.
    m_world.recorder().addFrameSet(1, {false, false, false});
    // With a sequence: the frame applied to the cached model, turned by the rotation.
    const auto animated =
        getLocType(Single)->getAnimatedModel(10, 1, 0, 0, 0, 0, sequence.get(), 0);
    EXPECT_EQ(m_world.recorder().nameOf(animated.get()), "seq");
    // The cached model is already turned by 90, so it is turned on by 270 to its unturned pose,
    // animated there and turned back by 90. The light terms are the bare bases, 0 + 64 and 0 +
    // 768.
    EXPECT_EQ(m_world.take(), (Log{"load 60 -> d1", "copy d1 -cta -> d2", "rotateY90 d2",
                                   "light d2 64 768 -50 -10 -50 -> m1", "loadFrames 1 -> f1",
                                   "toSequence m1 shared -> seq", "rotateY270 seq",
                                   "animate seq f1 2", "rotateY90 seq"}));
    // Contoured, without a sequence: a work-model copy bent in place.
    (void)getLocType(Contoured)->getAnimatedModel(10, 0, 3, 1, 2, 3, nullptr, 0);
    const Log log = m_world.take();
    // The size is unsigned, so subtracting 2 from a shorter log would wrap round.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "toSequence m2 shared -> seq");
    EXPECT_EQ(log.back(), "contourGround seq 3 1 2 3 512");
    // Contoured, with a sequence: the animated model bent in place.
    (void)getLocType(Contoured)->getAnimatedModel(10, 0, 3, 1, 2, 3, sequence.get(), 0);
    // Lit model and frame set are both reused, so no load or loadFrames appears, and rotation 0
    // needs no turns. Contouring comes after the animation.
    EXPECT_EQ(m_world.take(), (Log{"toSequence m2 shared -> seq", "animate seq f1 2",
                                   "contourGround seq 3 1 2 3 512"}));
}

TEST_F(LocModelTest, AMissingModelGivesNothingAndCachesNothing) {
    const auto loc = getLocType(Missing);
    EXPECT_FALSE(loc->isModelReady(10));
    // Ready means that nothing is still to be loaded, so a shape without a model counts as ready
    // although it builds nothing.
    EXPECT_TRUE(loc->isModelReady(4));  // a shape it has no model for
    EXPECT_FALSE(loc->areModelsReady());
    EXPECT_TRUE(getLocType(Shaped)->areModelsReady());
    EXPECT_TRUE(getLocType(Shaped)->isModelReady(22));
    // The second attempt shows that a failure is not remembered: the three builders each try the
    // load again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(loc->buildModel(10, 0, 0, 0, 0, 0));
        EXPECT_EQ(loc->getModel(10, 0, 0, 0, 0, 0), nullptr);
        EXPECT_EQ(loc->getAnimatedModel(10, 0, 0, 0, 0, 0, nullptr, 0), nullptr);
        EXPECT_EQ(m_world.take(), (Log{"load 99 -> none", "load 99 -> none", "load 99 -> none"}));
    }
    EXPECT_EQ(locModels().m_data.size(), 0u);
    EXPECT_EQ(locModels().m_shaped.size(), 0u);
    EXPECT_EQ(locModels().m_lit.size(), 0u);
    // A location without a file has no models at all.
    EXPECT_FALSE(getLocType(500)->buildModel(10, 0, 0, 0, 0, 0));
    EXPECT_TRUE(getLocType(500)->areModelsReady());
}

TEST_F(LocModelTest, TheRegionHookEmptiesOnlyTheModelData) {
    (void)getLocType(Shaped)->buildModel(10, 0, 0, 0, 0, 0);
    (void)getLocType(Shaped)->getModel(0, 0, 0, 0, 0, 0);
    // Two entries because shape 10 uses model 51 and shape 0 uses model 52, both unmirrored at
    // rotation 0.
    EXPECT_EQ(locModels().m_data.size(), 2u);
    clearLocModelDataCache();
    EXPECT_EQ(locModels().m_data.size(), 0u);
    EXPECT_EQ(locModels().m_shaped.size(), 1u);
    EXPECT_EQ(locModels().m_lit.size(), 1u);
    m_world.take();
    (void)getLocType(Shaped)->buildModel(10, 0, 0, 0, 0, 0);
    // The finished model is still in m_shaped, so the emptied data cache is not consulted.
    EXPECT_TRUE(m_world.take().empty());
}

// As a new user: every location of the builder's sample region builds its
// models for every shape and rotation it has; a second pass only hits.
TEST(LocModelRegion, EveryLocationBuildsAndTheSecondPassHitsTheCaches) {
    ModelWorld world(test::SampleConfigFiles(), test::SampleModelIds());
    const test::SampleDefinitions& samples = test::SampleConfigDefinitions();
    std::size_t built = 0;
    std::size_t missing = 0;
    // Both counters are reset on entry, so each pass reports its own totals.
    const auto pass = [&] {
        built = 0;
        missing = 0;
        for (const auto& [id, record] : samples.locTypes) {
            const auto loc = getLocType(id);
            std::vector<std::int32_t> shapes = loc->m_modelShapes;
            // Without shapes a location is served under shape 10. The list is a copy, so the push
            // does not alter the location.
            if (shapes.empty()) shapes.push_back(10);
            for (const std::int32_t shape : shapes) {
                for (std::int32_t rotation = 0; rotation < 8; ++rotation) {
                    if (!loc->isModelReady(shape)) {
                        ++missing;
                        continue;
                    }
                    const bool any =
                        static_cast<bool>(loc->buildModel(shape, rotation, 0, 64, 0, 64)) &&
                        loc->getModel(shape, rotation, 0, 64, 0, 64) != nullptr;
                    // Counts a combination once, and only if both builders gave a model; getModel
                    // is skipped when buildModel fails.
                    built += any;
                }
            }
        }
    };
    pass();
    // Readiness is asked once per rotation, so one missing shape counts 8 times.
    EXPECT_EQ(missing, 8u);  // the location whose model the archive lacks
    EXPECT_GT(built, 80u);
    // Proves that loads are recorded here at all, which gives the zero counts of the second pass
    // their meaning.
    EXPECT_GT(world.recorder().count("load"), 0u);
    const std::size_t firstBuilt = built;
    world.take();
    pass();
    EXPECT_EQ(built, firstBuilt);
    EXPECT_EQ(world.recorder().count("load"), 0u);
    EXPECT_EQ(world.recorder().count("light"), 0u);
    // The trailing space keeps "copyOwnRenderTypes" out of the count, as unlit locations log that
    // even on a hit.
    EXPECT_EQ(world.recorder().count("copy "), 0u);
}

}  // namespace
}  // namespace mrth::tarnwick
