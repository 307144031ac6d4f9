// Sequence records, the animation data caches and the animate operations
// through the recording model operations.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ConfigTestSupport.h"
#include "ModelTestSupport.h"
#include "cachebuilder/ConfigRecordWriter.h"
#include "cachebuilder/SampleConfig.h"
#include "cachebuilder/SeqTypeRecord.h"
#include "tarnwick/morvith3/cache/CacheResult.h"
#include "tarnwick/morvith3/config/ConfigGroups.h"

namespace mrth::tarnwick {
namespace {

using configtest::Bytes;
using configtest::Decode;
using configtest::Log;
using configtest::ModelWorld;

// Decodes sequence records from hand-written bytes, checks that damaged records fall back to the
// defaults, and then checks which model operations the animate calls perform. For the last part,
// Files encodes five small sequences, the AnimateTest fixture adds the frame sets and skeletal
// animations they refer to, and Calls returns the log lines that one animate call caused. Loaded
// animation data stays cached within a test, so earlier calls decide whether a later one logs a
// load. The expected logs are exact, in content and in order.
TEST(SeqType, DecodesItsOpcodes) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(const SeqType&)> check;
    };
    const Case cases[] = {
        {"1: lengths, low halves, high halves",
         {1, 0, 2, 0, 5, 0, 6, 0, 3, 0, 4, 0, 1, 0, 1, 0},
         [](const SeqType& seq) {
             EXPECT_EQ(seq.m_frameLengths, (std::vector<std::int32_t>{5, 6}));
             // The record stores columns, not rows: the count 2, both lengths, both low halves,
             // then both high halves. High half 1 and low half 3 join to 0x10003.
             EXPECT_EQ(seq.m_frameIds, (std::vector<std::int32_t>{0x10003, 0x10004}));
         }},
        {"3: the mask ends in 9999999",
         {3, 2, 4, 9, 0},
         [](const SeqType& seq) {
             // The count 2 covers 4 and 9; the end mark is added by decoding and is not in the
             // bytes. Having a mask is also what turns both unset modes into 2.
             EXPECT_EQ(seq.m_interleaveMask, (std::vector<std::int32_t>{4, 9, 9999999}));
             EXPECT_EQ(seq.m_movingMode, 2);
             EXPECT_EQ(seq.m_stationaryMode, 2);
         }},
        {"17 alone: modes 2",
         {17, 2, 1, 200, 0},
         [](const SeqType& seq) {
             // The listed labels become flags in a table with one slot for each byte value. The
             // size check is fatal because the lines below index up to 200.
             ASSERT_EQ(seq.m_skeletalMask.size(), 256u);
             EXPECT_EQ(seq.m_skeletalMask[1], 1);
             EXPECT_EQ(seq.m_skeletalMask[200], 1);
             EXPECT_EQ(seq.m_skeletalMask[2], 0);
             EXPECT_EQ(seq.m_movingMode, 2);
             EXPECT_EQ(seq.m_stationaryMode, 2);
         }},
        {"no masks: modes 0",
         {5, 9, 0},
         [](const SeqType& seq) {
             EXPECT_EQ(seq.m_priority, 9);
             EXPECT_EQ(seq.m_movingMode, 0);
             EXPECT_EQ(seq.m_stationaryMode, 0);
         }},
        {"an explicit 9 stays",
         {17, 0, 9, 1, 0},
         [](const SeqType& seq) {
             EXPECT_EQ(seq.m_movingMode, 1);
             // An empty mask still counts as a mask: opcode 17 with count 0 makes the stationary
             // mode 2, while the moving mode keeps the 1 that opcode 9 gave it.
             EXPECT_EQ(seq.m_stationaryMode, 2);
         }},
        {"15: a repeated frame keeps the last sound",
         {15, 0, 3, 0, 7, 0x01, 0x02, 0x03, 0, 8, 0, 0, 9, 0, 7, 0xAA, 0xBB, 0xCC, 0},
         [](const SeqType& seq) {
             // Three entries are stored but two remain, since frame 7 occurs twice and its later
             // sound replaces 0x010203.
             EXPECT_EQ(seq.m_skeletalSounds.size(), 2u);
             EXPECT_EQ(seq.m_skeletalSounds.at(7), 0xAABBCC);
             EXPECT_EQ(seq.m_skeletalSounds.at(8), 9);
         }},
        {"12, 13, 14, 16 and 8",
         {12, 1, 0xFF, 0xFF, 0, 2, 13, 1, 1, 2, 3, 14, 0, 0, 1, 0, 16, 0, 2, 0, 9, 8, 4, 0},
         [](const SeqType& seq) {
             EXPECT_EQ(seq.m_secondFrameIds, (std::vector<std::int32_t>{0x2FFFF}));
             EXPECT_EQ(seq.m_frameSounds, (std::vector<std::int32_t>{0x010203}));
             EXPECT_EQ(seq.m_skeletalId, 256);
             EXPECT_TRUE(seq.isSkeletal());
             // Opcode 16 gives the range 2 to 9, and the count is the difference, so the end is
             // exclusive.
             EXPECT_EQ(seq.getSkeletalFrameCount(), 7);
             EXPECT_EQ(seq.m_maxLoops, 4);
             EXPECT_TRUE(seq.m_maxLoopsSet);
         }},
        {"2, 4, 6, 7, 10, 11 and an unknown 99",
         {2, 0, 3, 4, 6, 0, 1, 7, 0, 2, 10, 1, 11, 0, 99, 0},
         [](const SeqType& seq) {
             EXPECT_EQ(seq.m_loopOffset, 3);
             // Opcode 4 has no operand: the 6 after it is already the next opcode. The unknown 99
             // is passed over without one as well, and the record is still accepted.
             EXPECT_TRUE(seq.m_opcode4Flag);
             EXPECT_EQ(seq.m_equipSlotFiveOverride, 1);
             EXPECT_EQ(seq.m_equipSlotThreeOverride, 2);
             EXPECT_EQ(seq.m_stationaryMode, 1);
             EXPECT_EQ(seq.m_replayMode, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so that a decode which leaves the flag untouched fails the check below.
        bool refused = true;
        const auto seq = Decode<SeqType>(c.bytes, refused);
        EXPECT_FALSE(refused);
        c.check(*seq);
    }
}

TEST(SeqType, RefusesCountsPastTheRecordAndEveryPrefixGivesTheDefaults) {
    // One record for each opcode that begins with a count, each promising more than is left. The
    // fourth announces two sounds of three bytes with four bytes remaining; the fifth has a
    // two-byte count of 256.
    const Bytes longCounts[] = {{1, 0, 9, 0, 1, 0},  {3, 4, 1, 0},  {12, 2, 0, 1, 0},
                                {13, 2, 0, 0, 1, 0}, {15, 1, 0, 0}, {17, 3, 1, 0}};
    bool refused = false;
    // The definition of an id without a file. A refused record must equal it in full, so no field
    // decoded before the error may remain.
    const auto defaults = buildDefinition<SeqType>(0, nullptr, refused);
    for (const Bytes& bytes : longCounts) {
        refused = false;
        EXPECT_EQ(*Decode<SeqType>(bytes, refused), *defaults);
        EXPECT_TRUE(refused);
    }
    for (const test::ConfigFile& file : test::SampleConfigFiles()) {
        if (file.group != ConfigGroups::Seq) continue;
        // Stops one short of the full length, which is a valid record. Length 0 and a record
        // lacking just its closing 0 are both covered, and both must be refused.
        for (std::size_t length = 0; length < file.data.size(); ++length) {
            SCOPED_TRACE(testing::Message() << "sequence " << file.file << " cut at " << length);
            refused = false;
            const Bytes prefix(file.data.begin(),
                               file.data.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_EQ(*Decode<SeqType>(prefix, refused), *defaults);
            EXPECT_TRUE(refused);
        }
    }
}

// Sequences 1 (frames 0x10003, 0x10004 and 0x90000 of a set that never
// loads), 2 (masked frames 0x20000 with a second frame list), 3 (skeletal
// 7, labels 1 and 2), 4 (skeletal 8, no mask), 5 (frames masked, of set 2).
// Frame set 1's frame 4 and set 3's frame 1 hold alpha.
std::vector<test::ConfigFile> Files() {
    std::map<std::int32_t, test::SeqTypeRecord> seqs;
    // A frame id packs the set into its high half and the frame into its low half, so 0x10004 is
    // frame 4 of set 1.
    seqs[1].frames = {{1, 0x10003}, {1, 0x10004}, {1, 0x90000}};
    seqs[2].frames = {{1, 0x20000}, {1, 0x20001}, {1, 0x20002}};
    seqs[2].interleaveMask = std::vector<std::uint8_t>{4, 9};
    // Runs parallel to the frames above, one entry for each outcome: a frame that loads, a low
    // half of 0xFFFF that is ignored, and a set that does not load.
    seqs[2].secondFrames = std::vector<std::uint32_t>{0x30001, 0x3FFFF, 0x90000};
    seqs[3].skeletalId = 7;
    seqs[3].skeletalMask = std::vector<std::uint8_t>{1, 2};
    // Differs from the skeletal mask on purpose of the logs: they print the mask, so it shows
    // which of the two a pass used.
    seqs[3].interleaveMask = std::vector<std::uint8_t>{5};
    seqs[4].skeletalId = 8;
    seqs[5].frames = {{1, 0x20001}};
    seqs[5].interleaveMask = std::vector<std::uint8_t>{3};
    seqs[5].skeletalMask = std::vector<std::uint8_t>{6};
    std::vector<test::ConfigFile> files;
    for (const auto& [id, record] : seqs)
        files.push_back({ConfigGroups::Seq, id, test::EncodeSeqType(record)});
    return files;
}

class AnimateTest : public testing::Test {
protected:
    AnimateTest() : m_world(Files(), {}) {
        // One flag for each frame, telling whether it holds alpha. Set 9 is not added anywhere,
        // which is why loading it gives none.
        m_world.recorder().addFrameSet(1, {false, false, false, false, true});
        m_world.recorder().addFrameSet(2, {false, false, false});
        m_world.recorder().addFrameSet(3, {false, true});
        // Animation 7 has alpha curves and 8 has none, so a copy made for 7 owns its alpha and one
        // made for 8 shares it.
        m_world.recorder().addSkeletalAnimation(7, true, true);
        m_world.recorder().addSkeletalAnimation(8, false, true);
        m_model = std::make_shared<Model>();
    }

    // Animates with the recorder's log emptied first; the calls made.
    Log Calls(const std::function<std::shared_ptr<Model>()>& animate) {
        m_world.take();
        const std::shared_ptr<Model> result = animate();
        // The source model must not be handed back, even when nothing was animated.
        EXPECT_NE(result.get(), m_model.get());
        return m_world.take();
    }

    ModelWorld m_world;
    std::shared_ptr<Model> m_model;
};

// In the logs, seq and spot are the work models that receive the copy, and shared or own tells how
// it holds its alpha. The frame set is loaded before the copy is made, because the frame's alpha
// decides between the two.
TEST_F(AnimateTest, FramesAnimateACopyInTheWorkModel) {
    const auto seq = getSeqType(1);
    const Model& model = *m_model;
    EXPECT_EQ(Calls([&] { return seq->animateModel(model, 0); }),
              (Log{"loadFrames 1 -> f1", "toSequence ? shared -> seq", "animate seq f1 3"}));
    // Frame 4 holds alpha: the copy owns its alpha. The set is cached.
    EXPECT_EQ(Calls([&] { return seq->animateModel(model, 1); }),
              (Log{"toSequence ? own -> seq", "animate seq f1 4"}));
    // Set 9 never loads: asked again each time, the unanimated copy.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Calls([&] { return seq->animateModel(model, 2); }),
                  (Log{"loadFrames 9 -> none", "toSequence ? shared -> seq"}));
    }
    EXPECT_EQ(Calls([&] { return seq->animateSpotAnimModel(model, 2); }),
              (Log{"loadFrames 9 -> none", "toSpot ? shared -> spot"}));
    // No load line here, since set 1 was cached by the first call; the failed set 9 was not.
    EXPECT_EQ(Calls([&] { return seq->animateSpotAnimModel(model, 0); }),
              (Log{"toSpot ? shared -> spot", "animate spot f1 3"}));
}

TEST_F(AnimateTest, AFrameIndexOutsideTheFramesGivesTheUnanimatedCopy) {
    const auto seq = getSeqType(1);
    const auto none = getSeqType(100);  // no file: no frames
    const Model& model = *m_model;
    // Sequence 1 has frames 0 to 2, so 3 is the first index past the end. The index is rejected
    // before any set is loaded.
    for (const std::int32_t frame : {-1, 3, 1000}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Calls([&] { return seq->animateModel(model, frame); }),
                  (Log{"toSequence ? shared -> seq"}));
        EXPECT_EQ(Calls([&] { return seq->animateModelTwoFrames(model, frame); }),
                  (Log{"toSequence ? shared -> seq"}));
    }
    EXPECT_EQ(Calls([&] { return none->animateModel(model, 0); }),
              (Log{"toSequence ? shared -> seq"}));
    EXPECT_EQ(Calls([&] { return none->animateModelOriented(model, 0, 1); }),
              (Log{"toSequence ? shared -> seq"}));
    // A masked call whose other index is outside the other's frames.
    const auto masked = getSeqType(2);
    // The part outside the mask is already animated when the other index proves unusable. That
    // half-done copy is dropped, and a fresh one gets this sequence's whole frame.
    EXPECT_EQ(Calls([&] { return masked->animateMaskedModel(model, 0, *seq, 7); }),
              (Log{"toSequence ? own -> seq", "loadFrames 2 -> f2",
                   "animateInterleaved seq f2 0 [4 9 9999999] outside",
                   "toSequence ? shared -> seq", "animate seq f2 0"}));
}

// The model is turned, animated, and turned back. Each pair of turns adds up to 360 degrees, as
// 270 and 90 do, so the model ends up facing as it began.
TEST_F(AnimateTest, OrientationTurnsAroundTheFrame) {
    const auto seq = getSeqType(1);
    const Model& model = *m_model;
    struct Case {
        std::int32_t orientation;
        Log turns;  // before, after
    };
    // Orientation 5 is expected to act as 1, one full round of four further on.
    const Case cases[] = {
        {0, {}},
        {1, {"rotateY270 seq", "rotateY90 seq"}},
        {2, {"rotateY180 seq", "rotateY180 seq"}},
        {3, {"rotateY90 seq", "rotateY270 seq"}},
        {5, {"rotateY270 seq", "rotateY90 seq"}},
    };
    (void)getAnimFrameSet(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        Log expected{"toSequence ? shared -> seq"};
        // Orientation 0 has no turns, so the list must be tested before it is indexed.
        if (!c.turns.empty()) expected.push_back(c.turns[0]);
        expected.push_back("animate seq f1 3");
        if (!c.turns.empty()) expected.push_back(c.turns[1]);
        EXPECT_EQ(Calls([&] { return seq->animateModelOriented(model, 0, c.orientation); }),
                  expected);
    }
}

TEST_F(AnimateTest, SkeletalSequencesWaitUntilTheirAnimationIsReady) {
    m_world.recorder().setSkeletalReady(7, false);
    const auto seq = getSeqType(3);
    const Model& model = *m_model;
    // These direct calls also load animation 7, and Calls empties the log afterwards. That is why
    // the lists below show polls of k7 but no load.
    EXPECT_EQ(getSkeletalAnimationStatus(7), CacheResult::Pending);
    EXPECT_EQ(getReadySkeletalAnimation(7), nullptr);
    EXPECT_EQ(seq->getSkeletalAnimation(), nullptr);
    EXPECT_EQ(Calls([&] { return seq->animateModel(model, 3); }),
              (Log{"poll k7 Pending", "toSequence ? shared -> seq"}));
    // The cached object itself becomes ready. Its state is asked for on each use, so no reload is
    // needed to notice the change.
    m_world.recorder().setSkeletalReady(7, true);
    EXPECT_EQ(getSkeletalAnimationStatus(7), CacheResult::Ready);
    EXPECT_NE(seq->getSkeletalAnimation(), nullptr);
    // Alpha curves: the copy owns its alpha. Loaded once, polled each time.
    EXPECT_EQ(Calls([&] { return seq->animateModel(model, 3); }),
              (Log{"poll k7 Ready", "toSequence ? own -> seq", "animateSkeletal seq k7 3"}));
    EXPECT_EQ(animationCaches().m_skeletal.size(), 1u);
    // Animation 50 was not added. A failed load is not remembered, so the second question loads
    // again and the count below is 2.
    EXPECT_EQ(getSkeletalAnimationStatus(50), CacheResult::NotFound);
    EXPECT_EQ(getSkeletalAnimationStatus(50), CacheResult::NotFound);
    EXPECT_EQ(m_world.recorder().count("loadSkeletal 50"), 2u);  // nothing cached
    // A skeletal sequence's two-frame call is its plain one.
    EXPECT_EQ(Calls([&] { return getSeqType(4)->animateModelTwoFrames(model, 2); }),
              (Log{"loadSkeletal 8 -> k8", "poll k8 Ready", "toSequence ? shared -> seq",
                   "animateSkeletal seq k8 2"}));
}

// The same index picks one frame from each list, and the second is applied on top of the first.
// Both sets are loaded before the copy, since alpha in either frame makes the copy own its alpha.
TEST_F(AnimateTest, TwoFramesAtOneIndex) {
    const auto seq = getSeqType(2);
    const Model& model = *m_model;
    // Second frame 0x30001 holds alpha: the copy owns its alpha.
    EXPECT_EQ(Calls([&] { return seq->animateModelTwoFrames(model, 0); }),
              (Log{"loadFrames 2 -> f2", "loadFrames 3 -> f3", "toSequence ? own -> seq",
                   "animate seq f2 0", "animate seq f3 1"}));
    // A second frame with low half 0xFFFF is ignored.
    EXPECT_EQ(Calls([&] { return seq->animateModelTwoFrames(model, 1); }),
              (Log{"toSequence ? shared -> seq", "animate seq f2 1"}));
    // A second set that does not load: the first frame alone.
    EXPECT_EQ(Calls([&] { return seq->animateModelTwoFrames(model, 2); }),
              (Log{"loadFrames 9 -> none", "toSequence ? shared -> seq", "animate seq f2 2"}));
    // No second list: the first frame alone.
    EXPECT_EQ(Calls([&] { return getSeqType(1)->animateModelTwoFrames(model, 0); }),
              (Log{"loadFrames 1 -> f1", "toSequence ? shared -> seq", "animate seq f1 3"}));
}

// The sequence called on supplies the mask and moves what lies outside it; the other sequence
// moves what lies inside. Every masked call begins with a copy that owns its alpha, before any
// frame or pose is looked up.
TEST_F(AnimateTest, MaskedAnimationDispatch) {
    const Model& model = *m_model;
    const auto frames = getSeqType(1);
    const auto masked = getSeqType(2);
    const auto skeletal = getSeqType(3);
    const auto unmasked = getSeqType(4);
    // Carries both masks: [3] limits its own frames, and [6] limits the pose of a skeletal
    // sequence played with it.
    const auto framesOverSkeletal = getSeqType(5);
    (void)getAnimFrameSet(1);
    (void)getAnimFrameSet(2);
    (void)getSkeletalAnimation(7);
    (void)getSkeletalAnimation(8);
    // Sets 1 and 2 and both skeletal animations are loaded by now, so the load lines below are all
    // for set 9, which is asked for again each time.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Model>()> animate;
        Log expected;
    };
    // Of two skeletal passes the first accumulates and the second applies, both on the bones of
    // k7. A single skeletal pass applies at once and comes before the frames, even when the pose
    // belongs to the other sequence. Bounds are reset after two combined parts, but not when one
    // sequence plays alone.
    const Case cases[] = {
        {"frames inside and outside the mask",
         [&] { return masked->animateMaskedModel(model, 1, *frames, 0); },
         {"toSequence ? own -> seq", "animateInterleaved seq f2 1 [4 9 9999999] outside",
          "animateInterleaved seq f1 3 [4 9 9999999] inside", "resetBounds seq"}},
        {"other frame -1: this frame alone",
         [&] { return masked->animateMaskedModel(model, 1, *frames, -1); },
         {"toSequence ? own -> seq", "animate seq f2 1"}},
        {"no mask: this frame alone",
         [&] { return frames->animateMaskedModel(model, 0, *masked, 0); },
         {"toSequence ? own -> seq", "animate seq f1 3"}},
        {"this set missing: the other sequence alone",
         [&] { return frames->animateMaskedModel(model, 2, *masked, 0); },
         {"toSequence ? own -> seq", "loadFrames 9 -> none", "toSequence ? shared -> seq",
          "animate seq f2 0"}},
        {"other set missing: this sequence alone",
         [&] { return masked->animateMaskedModel(model, 0, *frames, 2); },
         {"toSequence ? own -> seq", "animateInterleaved seq f2 0 [4 9 9999999] outside",
          "loadFrames 9 -> none", "toSequence ? shared -> seq", "animate seq f2 0"}},
        {"skeletal over skeletal without a mask",
         [&] { return unmasked->animateMaskedModel(model, 4, *skeletal, 5); },
         {"toSequence ? own -> seq", "poll k8 Ready", "animateSkeletal seq k8 4"}},
        {"skeletal with a mask over skeletal: one bone set",
         [&] { return skeletal->animateMaskedModel(model, 4, *unmasked, 5); },
         {"toSequence ? own -> seq", "poll k7 Ready",
          "animateSkeletalInterleaved seq k7 k7 4 [1 2] outside accumulate", "poll k8 Ready",
          "animateSkeletalInterleaved seq k7 k8 5 [1 2] inside apply", "resetBounds seq"}},
        {"skeletal over frames",
         [&] { return skeletal->animateMaskedModel(model, 4, *frames, 1); },
         {"toSequence ? own -> seq", "poll k7 Ready",
          "animateSkeletalInterleaved seq k7 k7 4 [1 2] outside apply",
          "animateInterleaved seq f1 4 [5 9999999] inside", "resetBounds seq"}},
        {"frames over skeletal: this frame after the pose",
         [&] { return framesOverSkeletal->animateMaskedModel(model, 0, *unmasked, 6); },
         {"toSequence ? own -> seq", "poll k8 Ready",
          "animateSkeletalInterleaved seq k8 k8 6 [6] inside apply",
          "animateInterleaved seq f2 1 [3 9999999] outside", "resetBounds seq"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Calls(c.animate), c.expected);
    }
    // A skeletal other sequence not ready yet: the copy as it stands.
    m_world.recorder().setSkeletalReady(8, false);
    // Unlike a frame set that fails to load, a pending pose brings no fallback: this sequence's
    // own frame is left out too, and no second copy is made.
    EXPECT_EQ(Calls([&] { return framesOverSkeletal->animateMaskedModel(model, 0, *unmasked, 6); }),
              (Log{"toSequence ? own -> seq", "poll k8 Pending"}));
}

}  // namespace
}  // namespace mrth::tarnwick
