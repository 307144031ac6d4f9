// Draw-part pools and the draw call's copy and release rules, without GL.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "hal/render/DrawCall.h"
#include "hal/render/DrawPartPool.h"

namespace mrth::render {
namespace {

// The tag lets the random-use test notice a record that was moved or overwritten while live;
// nothing reads the padding, which only brings the record to four 64-bit words.
struct Record {
    std::uint64_t tag = 0;
    std::uint64_t padding[3] = {};
};

// A new block is as large as all earlier blocks together, so the total doubles: blocks of 512, 512
// and 1024 give totals of 512, 1024 and 2048. The checks sit on both sides of each limit, because
// growing one record early or late would otherwise go unnoticed.
TEST(DrawPartPool, GrowsByDoublingOnlyWhenEveryBlockIsFull) {
    DrawPartPool<Record> pool;
    ASSERT_EQ(pool.BlockCount(), 1u);
    for (int i = 0; i < 512; ++i) pool.Acquire();
    EXPECT_EQ(pool.BlockCount(), 1u);
    pool.Acquire();  // the 513th
    ASSERT_EQ(pool.BlockCount(), 2u);
    EXPECT_EQ(pool.BlockCapacity(1), 512u);
    // 513 records are live here, so the 511 acquired by this loop fill the second block exactly.
    for (int i = 513; i < 1024; ++i) pool.Acquire();
    EXPECT_EQ(pool.BlockCount(), 2u);
    pool.Acquire();  // the 1025th
    ASSERT_EQ(pool.BlockCount(), 3u);
    EXPECT_EQ(pool.BlockCapacity(2), 1024u);
    EXPECT_EQ(pool.LiveCount(), 1025u);
}

TEST(DrawPartPool, ReleaseThenAcquireReturnsTheSameSlot) {
    DrawPartPool<Record> pool;
    Record* const first = pool.Acquire();
    Record* const last = pool.Acquire();
    pool.Release(last);
    EXPECT_EQ(pool.Acquire(), last);
    // From the middle: the freed slot is the next one handed out.
    pool.Acquire();
    // Live records now lie on both sides of the freed slot, unlike the release of the last record
    // above.
    pool.Release(first);
    EXPECT_EQ(pool.Acquire(), first);
}

TEST(DrawPartPool, FreedSlotInAnEarlierBlockIsUsedBeforeTheLaterBlocks) {
    DrawPartPool<Record> pool(4);
    std::vector<Record*> records;
    // Six records fill the first block of 4 and take two slots of a second one. That block still
    // has free slots, so getting records[1] back shows that the pool prefers the earlier block.
    for (int i = 0; i < 6; ++i) records.push_back(pool.Acquire());
    ASSERT_EQ(pool.BlockCount(), 2u);
    pool.Release(records[1]);
    EXPECT_EQ(pool.Acquire(), records[1]);
}

// Runs the pool beside a map that serves as the model of what must be live. A moved or doubly used
// slot shows up either as an address already in the map or as a tag that no longer matches.
TEST(DrawPartPool, LiveRecordsNeverMoveUnderRandomUse) {
    DrawPartPool<Record> pool(16);
    std::map<Record*, std::uint64_t> model;  // live record -> its tag
    // The fixed seed repeats the same sequence of steps in each run, so a failure can be
    // reproduced.
    std::mt19937 random(1234);
    std::uint64_t nextTag = 1;
    for (int step = 0; step < 20000; ++step) {
        // An empty model forces an acquire, which also keeps the modulo by model.size() below from
        // dividing by zero. At 55 acquires in 100 steps the pool gains about 2000 records over the
        // run, enough to outgrow its first block of 16.
        const bool acquire = model.empty() || random() % 100 < 55;
        if (acquire) {
            Record* const record = pool.Acquire();
            ASSERT_EQ(model.count(record), 0u) << "handed out a live record";
            record->tag = nextTag;
            model[record] = nextTag++;
        } else {
            auto at = model.begin();
            std::advance(at, static_cast<long>(random() % model.size()));
            pool.Release(at->first);
            model.erase(at);
        }
        // Comparing all tags costs time linear in the live records, so it is done only at steps 0,
        // 997, 1994 and so on, and once more after the loop.
        if (step % 997 == 0) {
            for (const auto& [record, tag] : model) ASSERT_EQ(record->tag, tag);
        }
    }
    EXPECT_EQ(pool.LiveCount(), model.size());
    for (const auto& [record, tag] : model) EXPECT_EQ(record->tag, tag);
}

TEST(DrawPartPool, IgnoresRecordsItDoesNotHold) {
    DrawPartPool<Record> pool;
    Record outside;
    pool.Release(&outside);
    Record* const record = pool.Acquire();
    pool.Release(record);
    pool.Release(record);  // no longer live
    EXPECT_EQ(pool.LiveCount(), 0u);
    EXPECT_FALSE(pool.Contains(&outside));
    // Contains asks whether the address belongs to the pool's blocks, not whether the record is
    // live: this one has been released and still counts.
    EXPECT_TRUE(pool.Contains(record));
}

TEST(DrawPartPool, ClearDestroysEveryLiveRecord) {
    DrawPartPool<VertexInputBinding> pool(8);
    // Twenty records need blocks of 8, 8 and 16, hence the three blocks expected below. The layout
    // ids 0 to 19 all differ from the -1 of a fresh record, so a slot reused without being
    // constructed anew would show its old id.
    for (int i = 0; i < 20; ++i) pool.Acquire()->SetLayoutId(i);
    pool.Clear();
    EXPECT_EQ(pool.LiveCount(), 0u);
    EXPECT_EQ(pool.BlockCount(), 3u);  // blocks stay
    EXPECT_EQ(pool.Acquire()->LayoutId(), -1);
}

TEST(RenderPassState, ViewportsStayInlineForOneThenMoveToTheHeap) {
    RenderPassState& pass = *GetRenderPassStatePool().Acquire();
    EXPECT_EQ(pass.renderTarget, RenderPassState::TargetNotChosen());
    EXPECT_EQ(pass.clearDepth, 1.0f);
    // This reference points into the inline storage. It must not be read after the second
    // AddViewport, which moves the viewports to the heap; the later check therefore goes through
    // pass.viewports.
    const Viewport& first = pass.AddViewport(1, 2, 30, 40);
    EXPECT_TRUE(pass.viewports.IsInline());
    EXPECT_EQ(first.width, 30);
    EXPECT_EQ(first.farDepth, 1.0f);
    pass.AddViewport(0, 0, 8, 8);
    EXPECT_FALSE(pass.viewports.IsInline());
    EXPECT_EQ(pass.viewports.capacity(), 2u);
    EXPECT_EQ(pass.viewports[0].height, 40);
    // The pool outlives the test, so the record is handed back rather than left live.
    GetRenderPassStatePool().Release(&pass);
}

TEST(DrawCall, CopiesPooledPartsAndSharesBorrowedOnes) {
    VertexInputBinding borrowedInput;
    PipelineBinding borrowedPipeline;
    // The pools are shared with other tests, so the checks compare against the counts found here
    // instead of assuming zero.
    const std::size_t passesBefore = GetRenderPassStatePool().LiveCount();
    const std::size_t inputsBefore = GetVertexInputBindingPool().LiveCount();
    {
        // Both calls live in this inner scope so that their destructors run before the last
        // checks: the source still holds its pooled pass at the closing brace, and the count must
        // then fall back to passesBefore.
        DrawCall source;
        source.BorrowVertexInput(&borrowedInput);
        source.BorrowPipeline(&borrowedPipeline);
        source.Pass().AddViewport(0, 0, 4, 4);  // pooled

        DrawCall copy;
        copy.CopyFrom(source);
        EXPECT_EQ(copy.VertexInputPart(), &borrowedInput);
        EXPECT_EQ(copy.PipelinePart(), &borrowedPipeline);
        // A pooled part must be duplicated. If both calls held the same record, releasing the
        // copy's parts would take the pass away from the source.
        ASSERT_NE(copy.PassPart(), source.PassPart());
        EXPECT_TRUE(DrawCall::IsPooled(copy.PassPart()));
        EXPECT_EQ(copy.PassPart()->viewports.size(), 1u);

        copy.ReleaseParts();
        EXPECT_EQ(copy.PassPart(), nullptr);
        EXPECT_EQ(GetRenderPassStatePool().LiveCount(), passesBefore + 1);  // the source's
        borrowedInput.SetLayoutId(7);  // still alive and untouched
    }
    EXPECT_EQ(borrowedInput.LayoutId(), 7);
    EXPECT_EQ(GetRenderPassStatePool().LiveCount(), passesBefore);
    EXPECT_EQ(GetVertexInputBindingPool().LiveCount(), inputsBefore);
}

TEST(DrawCall, SourceWithoutAPartGetsOneBeforeTheCopy) {
    const std::size_t before = GetPipelineBindingPool().LiveCount();
    DrawCall source;
    DrawCall copy;
    // CopyFrom changes its source: a missing pipeline part is first acquired for the source and
    // then duplicated, which makes the two extra live records counted below.
    copy.CopyFrom(source);
    EXPECT_NE(source.PipelinePart(), nullptr);
    EXPECT_NE(copy.PipelinePart(), source.PipelinePart());
    EXPECT_EQ(GetPipelineBindingPool().LiveCount(), before + 2);
}

TEST(DrawCall, PartsOfAnotherThreadCountAsBorrowed) {
    DrawCall call;
    PipelineBinding* const part = &call.Pipeline();
    // Starts as true so that the expected false can only come from the other thread.
    bool pooledThere = true;
    std::thread other([&] { pooledThere = DrawCall::IsPooled(part); });
    other.join();
    EXPECT_FALSE(pooledThere);
    EXPECT_TRUE(DrawCall::IsPooled(part));
}

}  // namespace
}  // namespace mrth::render
