// Recorded commands, frame memory and the frame-list queue's handshake,
// without GL.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hal/render/DeferredCommand.h"
#include "hal/render/FrameCommandList.h"
#include "hal/render/FrameListQueue.h"
#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/LinearFrameAllocator.h"
#include "hal/render/RecordedCommands.h"

namespace mrth::render {
namespace {

// Counts live copies, so moves and destruction can be checked.
struct Tracked {
    // The count goes up in both constructors and down in the destructor, so live equals the number
    // of objects in existence, moved-from ones included.
    explicit Tracked(int* live, int* runs) : live(live), runs(runs) { ++*live; }
    // The source keeps its pointers, because its own destructor still has to take one off the
    // count after the move.
    Tracked(Tracked&& other) noexcept : live(other.live), runs(other.runs) { ++*live; }
    // A payload that can't be copied makes the test fail to compile if storing or moving a command
    // needs a copy.
    Tracked(const Tracked&) = delete;
    ~Tracked() { --*live; }
    void operator()(ImmediateRenderContext&) { ++*runs; }
    int* live;
    int* runs;
    // Brings the payload to at least 96 bytes, far more than its two pointers need.
    unsigned char padding[96] = {};
};

TEST(DeferredCommandTest, PayloadsSurviveVectorGrowthAndAreDestroyedOnce) {
    int live = 0;
    int runs = 0;
    {
        std::vector<DeferredCommand> commands;
        // The vector has to move its elements each time it grows. Where capacity doubles from 1,
        // the 33rd insert outgrows 32 and moves the earlier 32 once more.
        for (int i = 0; i < 33; ++i) commands.emplace_back(7, Tracked(&live, &runs));
        EXPECT_EQ(live, 33);  // every temporary and every old copy gone
        EXPECT_EQ(commands.front().Generation(), 7u);
        ImmediateRenderContext context;  // never initialised: the payloads ignore it
        for (DeferredCommand& command : commands) command.Invoke(context);
        EXPECT_EQ(runs, 33);
        // The payload changes owner here: commands[0] becomes empty and moved holds it, so the
        // live count below stays at 33 instead of rising to 34.
        DeferredCommand moved = std::move(commands[0]);
        EXPECT_TRUE(commands[0].IsEmpty());
        EXPECT_FALSE(moved.IsEmpty());
        EXPECT_EQ(live, 33);
    }
    // Both moved and the vector are gone by now. A negative count would mean that the emptied
    // commands[0] destroyed its payload a second time.
    EXPECT_EQ(live, 0);
}

TEST(LinearFrameAllocatorTest, AlignsRoundsAndRefusesPastTheEnd) {
    LinearFrameAllocator allocator(64);
    auto* const first = static_cast<unsigned char*>(allocator.Allocate(1, 16));
    // The one-byte request before this used up 16 bytes, so this block starts at offset 16 and the
    // cursor then stands at 32.
    auto* const second = static_cast<unsigned char*>(allocator.Allocate(1, 16));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second - first, 16);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(allocator.Allocate(33, 16), nullptr);  // rounds to 48: 32 + 48 > 64
    EXPECT_EQ(allocator.BytesUsed(), 32u);           // a refusal leaves the cursor
    // An exact fit is accepted: 32 used plus 32 asked is 64, the whole arena.
    EXPECT_NE(allocator.Allocate(32, 16), nullptr);
    // The size is 2^64 - 5. Rounded up to 16 in 64 bits it would wrap to 0, and 64 + 0 would then
    // seem to fit the full arena.
    EXPECT_EQ(allocator.Allocate(~std::uint64_t{0} - 4, 16), nullptr);  // no wrap-around
    allocator.Reset();
    // Reset rewinds to the start of the same block, so the first address comes back.
    EXPECT_EQ(allocator.Allocate(1, 16), first);
}

TEST(FrameCommandListTest, OverflowGoesToTheHeapAndResetFreesIt) {
    FrameCommandList list;
    EXPECT_EQ(list.Allocator().ArenaBytes(), FrameArenaBytes);
    // One request takes the arena to its last byte, so whatever is asked for next can't fit.
    const FrameMemory whole = list.Allocate(FrameArenaBytes);
    EXPECT_EQ(whole.heap, 0u);
    const FrameMemory spill = list.Allocate(100);
    ASSERT_NE(spill.pointer, nullptr);
    EXPECT_EQ(spill.heap, 1u);
    // Writing the last of the 100 bytes lets a memory checker notice a heap block that is too
    // short.
    static_cast<unsigned char*>(spill.pointer)[99] = 1;
    // Arena and heap allocations are both listed, not just the one that must be freed.
    EXPECT_EQ(list.Scratch().size(), 2u);
    // The mark covers arena use only; the 100 spilled bytes are not added to it.
    EXPECT_EQ(list.Allocator().highWaterMark, FrameArenaBytes);
    list.Reset();  // AddressSanitizer reports the heap block if it stays
    EXPECT_TRUE(list.Scratch().empty());
    EXPECT_EQ(list.Allocate(16).pointer, whole.pointer);
}

TEST(FrameCommandListTest, KeyZeroReferencesCarryOverAndOthersGoWithTheKey) {
    FrameCommandList list;
    auto kept = std::make_shared<int>(1);
    auto finished = std::make_shared<int>(2);
    list.AddResource(kept, 0);
    list.AddResource(finished, 1);
    // The entry for kept stays under key 0. Were it moved to key 1, TakeResources(0) would find
    // nothing to carry.
    list.AddResource(kept, 1);  // an existing entry is not replaced
    FrameResourceMap carried;
    list.TakeResources(0, carried);
    EXPECT_EQ(carried.count(kept.get()), 1u);
    // Taking removes the entry from the list: of the two resources only finished, under key 1, is
    // left.
    EXPECT_EQ(list.ResourceCount(), 1u);
    list.DropResources(1);
    EXPECT_EQ(finished.use_count(), 1);
    // The two owners are the local pointer and the carried map; the list holds no reference any
    // more.
    EXPECT_EQ(kept.use_count(), 2);
}

TEST(FrameCommandListTest, AbandonedListWakesWaitersNowAndLater) {
    FrameCommandList list;
    auto early = std::make_shared<Event>();
    list.AddWaiter(early);
    EXPECT_FALSE(early->IsSet());
    list.Abandon();
    EXPECT_TRUE(early->IsSet());
    auto late = std::make_shared<Event>();
    // Abandon leaves a lasting mark on the list, so an event added afterwards is set at once and
    // its owner doesn't wait for a replay.
    list.AddWaiter(late);
    EXPECT_TRUE(late->IsSet());
}

// The render thread's side of the queue: replays what it is given until
// stopped, counting frames and wake-ups.
struct ReplayerThread {
    explicit ReplayerThread(FrameListQueue& queue)
        : thread([this, &queue] {
              while (!queue.IsStopped()) {
                  FrameCommandList* const list = queue.WaitForFrame();
                  if (list == nullptr) {
                      // A null list means either a wake-up or a stop, and only a queue that is
                      // still running makes it a wake-up.
                      if (!queue.IsStopped()) ++wakes;
                      continue;
                  }
                  replayed += static_cast<int>(list->Commands().Size());
                  ++frames;
              }
          }) {}
    // The loop ends only once the queue is stopped, so Stop must be called before this destructor
    // runs or the join blocks for good.
    ~ReplayerThread() { thread.join(); }
    std::atomic<int> frames{0};
    std::atomic<int> wakes{0};
    std::atomic<int> replayed{0};
    // Declared last because members are initialised in declaration order: the thread starts using
    // the counters as soon as it is constructed.
    std::thread thread;
};

TEST(FrameListQueueTest, FramesAlternateListsAndWakesReturnNoFrame) {
    FrameListQueue queue;
    std::vector<FrameCommandList*> recorded;
    {
        ReplayerThread replayer(queue);
        for (int frame = 0; frame < 50; ++frame) {
            // Asked for again in each frame, since a submit switches recording to the other list.
            FrameCommandList& list = queue.RecordList();
            // From the third frame on, the list still holds the commands of two frames earlier.
            // Without the reset, replayed would exceed one command per frame.
            list.Reset();
            recorded.push_back(&list);
            list.Commands().AppendCallable(DeferredCommand(2, [](ImmediateRenderContext&) {}));
            queue.SubmitFrame();
            // Wakes follow frames 0, 10, 20, 30 and 40, five in all.
            if (frame % 10 == 0) queue.Wake();
        }
        // The last frame is taken at the submit; one more meeting sees it
        // counted (and the wake before it, after a second one).
        queue.Wake();
        queue.Wake();
        EXPECT_EQ(replayer.frames.load(), 50);
        EXPECT_EQ(replayer.replayed.load(), 50);
        // Five wakes in the loop and two after it make seven, but the last may not be counted yet
        // when this is read, so six is the sure minimum.
        EXPECT_GE(replayer.wakes.load(), 6);
        // Must come before the scope closes, as the replayer's destructor joins its thread.
        queue.Stop();
    }
    EXPECT_NE(recorded[0], recorded[1]);
    // Two lists take turns. The wake after frame 0 must not switch them, or frame 1 would have
    // recorded into the same list as frame 0.
    EXPECT_EQ(recorded[0], recorded[2]);
}

TEST(FrameListQueueTest, StopReleasesAWaitingPartyAndLaterCallsReturnAtOnce) {
    FrameListQueue queue;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        EXPECT_EQ(queue.WaitForFrame(), nullptr);
        returned = true;
    });
    // Whether the waiter is already at the barrier or not, it returns.
    queue.Stop();
    waiter.join();
    EXPECT_TRUE(returned.load());
    // No thread is left to meet these calls, so on a stopped queue they have to return without
    // waiting; otherwise the test hangs here.
    queue.SubmitFrame();
    queue.Wake();
    EXPECT_EQ(queue.WaitForFrame(), nullptr);
}

// Fixed records and callables, across several chunks, come back in order
// with their arguments; callables moved to another stream run and are
// destroyed once; the chunks are reused after a clear.
TEST(CommandStreamTest, RecordsKeepOrderAndArgumentsAcrossChunks) {
    int live = 0;
    int runs = 0;
    ImmediateRenderContext context;  // never initialised: only callables run
    {
        CommandStream stream;
        CommandStream carried;
        carried.AppendCallable(DeferredCommand(5, Tracked(&live, &runs)));
        constexpr int Records = 9000;  // a few 64 KiB chunks
        for (int frame = 0; frame < 2; ++frame) {
            // In the first frame this puts the generation 5 callable ahead of the new records; in
            // the second, carried is empty and adds nothing.
            stream.TakeAll(carried);
            EXPECT_TRUE(carried.Empty());
            for (int i = 0; i < Records; ++i) {
                // True for 999, 1999 and so on up to 8999, which gives nine callables among the
                // 9000 records.
                if (i % 1000 == 999) {
                    stream.AppendCallable(DeferredCommand(7, Tracked(&live, &runs)));
                } else {
                    // Append hands back the argument storage inside the stream, and the assignment
                    // fills it in place. The pair i and -i ties the contents to the position.
                    stream.Append<DrawArraysCommand>(CommandKind::DrawArrays, 7) =
                        DrawArraysCommand{static_cast<std::uint32_t>(i), i, -i};
                }
            }
            ASSERT_EQ(stream.Size(), static_cast<std::size_t>(Records + (frame == 0)));
            // The carried callable takes index -1, so the records after it line up with the i they
            // were written with.
            int index = frame == 0 ? -1 : 0;
            bool ordered = true;
            stream.ForEach([&](const CommandHeader& header, void* arguments) {
                if (index == -1) {
                    // This callable is checked but not invoked, which keeps it out of the run
                    // count.
                    ordered =
                        ordered && header.kind == CommandKind::Callable && header.generation == 5;
                } else if (index % 1000 == 999) {
                    ordered = ordered && header.kind == CommandKind::Callable;
                    static_cast<DeferredCommand*>(arguments)->Invoke(context);
                } else {
                    const auto& draw = *static_cast<const DrawArraysCommand*>(arguments);
                    ordered = ordered && header.kind == CommandKind::DrawArrays &&
                              header.generation == 7 && draw.first == index && draw.count == -index;
                }
                ++index;
                return true;
            });
            EXPECT_TRUE(ordered) << "frame " << frame;
            EXPECT_EQ(index, Records);
            // Nine callables were recorded in the frame, and the first frame also holds the
            // carried one. Invoking them did not destroy them.
            EXPECT_EQ(live, frame == 0 ? 10 : 9);
            stream.Clear();
            EXPECT_EQ(live, 0);
        }
        // Nine callables run in each of two frames.
        EXPECT_EQ(runs, 18);
        // Left in the stream without being run, so its destruction falls to the stream's
        // destructor.
        carried.AppendCallable(DeferredCommand(1, Tracked(&live, &runs)));
    }
    EXPECT_EQ(live, 0);  // destroyed with the stream that held it
}

// Threads recording into one stream under a lock while the frames are
// handed to a replaying thread: every record arrives once, intact.
TEST(CommandStreamTest, StressRecordingThreadsAndReplayHandOff) {
    constexpr int Threads = 4;
    constexpr int Frames = 60;
    constexpr int RecordsPerThread = 300;
    FrameListQueue queue;
    std::mutex recordLock;
    std::atomic<long long> replayedSum{0};
    std::atomic<int> replayedCount{0};
    std::atomic<int> badRecords{0};
    std::thread replayer([&] {
        while (!queue.IsStopped()) {
            FrameCommandList* const list = queue.WaitForFrame();
            if (list == nullptr) continue;
            list->Commands().ForEach([&](const CommandHeader& header, void* arguments) {
                const auto& draw = *static_cast<const DrawArraysCommand*>(arguments);
                // The count was derived from the mode at recording: mode 2005 goes with 6016. A
                // record mixed from two writes would break the relation.
                if (header.kind != CommandKind::DrawArrays ||
                    draw.count != static_cast<std::int32_t>(draw.mode * 3 + 1)) {
                    ++badRecords;
                }
                // The recorders store 1 in first, so the sum must come out equal to the number of
                // records.
                replayedSum += draw.first;
                ++replayedCount;
                return true;
            });
        }
    });
    long long expectedSum = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        FrameCommandList& list = queue.RecordList();
        list.Reset();
        std::vector<std::thread> recorders;
        for (int t = 0; t < Threads; ++t) {
            recorders.emplace_back([&, t] {
                for (int i = 0; i < RecordsPerThread; ++i) {
                    // With i below 300, the steps of 1000 keep the threads' modes apart: thread 2
                    // uses 2000 to 2299.
                    const auto mode = static_cast<std::uint32_t>(t * 1000 + i);
                    // Held to the end of the iteration, so it covers writing the arguments as well
                    // as reserving their place.
                    const std::lock_guard lock(recordLock);
                    list.Commands().Append<DrawArraysCommand>(CommandKind::DrawArrays, 2) =
                        DrawArraysCommand{mode, 1, static_cast<std::int32_t>(mode * 3 + 1)};
                }
            });
        }
        // Recording must be over before the submit, because the replaying thread reads the list
        // without taking recordLock.
        for (std::thread& recorder : recorders) recorder.join();
        expectedSum += Threads * RecordsPerThread;
        queue.SubmitFrame();
        // Interrupts in between must not lose or repeat a frame.
        if (frame % 7 == 0) queue.Interrupt();
    }
    // The replayer meets this call only after it has finished with the last frame, so that frame
    // is counted before the stop.
    queue.Wake();
    queue.Wake();
    queue.Stop();
    replayer.join();
    EXPECT_EQ(badRecords.load(), 0);
    // 60 frames of 4 times 300 records make 72000.
    EXPECT_EQ(replayedCount.load(), Frames * Threads * RecordsPerThread);
    EXPECT_EQ(replayedSum.load(), expectedSum);
}

TEST(FrameListQueueTest, InterruptReturnsAWaitingRenderThreadWithoutAFrame) {
    FrameListQueue queue;
    std::atomic<int> empties{0};
    std::atomic<int> frames{0};
    std::thread waiter([&] {
        while (!queue.IsStopped()) {
            if (queue.WaitForFrame() == nullptr) {
                if (!queue.IsStopped()) ++empties;
            } else {
                ++frames;
            }
        }
    });
    // This may run before the waiter has reached the queue. The loop below spins until a null
    // return is counted, so a lost interrupt would show as a hang.
    queue.Interrupt();
    while (empties.load() == 0) std::this_thread::yield();
    // The barrier is whole again: a frame still meets the waiter.
    queue.SubmitFrame();
    // Meeting the thread once more proves it has come back from the frame and counted it, so the
    // next read is not a race.
    queue.Wake();
    EXPECT_EQ(frames.load(), 1);
    queue.Stop();
    waiter.join();
}

}  // namespace
}  // namespace mrth::render
