// A main context created threaded: its "Deferred Render" thread replays the
// recorded frames on Mesa under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/Event.h"
#include "core/ThreadRecord.h"
#include "hal/render/ApplicationTime.h"
#include "hal/render/BufferInterface.h"
#include "hal/render/DeferredContextState.h"
#include "hal/render/DrawCall.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/Texture.h"
#include "hal/render/tests/GlDrawHelpers.h"
#include "hal/render/tests/RenderThreadFixture.h"
#include "rendertest/GlCallCounter.h"

namespace mrth::render {
namespace {

using drawtest::Green;
using drawtest::Pixel;
using drawtest::Red;

using drawtest::FullWindowVertex;
// Drives a threaded main context from the test thread and checks what its render thread does.
// Commands recorded between BeginFrame and EndFrame run later, so pixels, counters and GL state
// are read in the EndFrame callback, which runs after the frame's commands, or through
// OnRenderThread. Many lambdas capture test locals by reference; that holds because the test waits
// for them, through EndFrameAndWait, RunOnRenderThread or a join, before it reads those locals or
// leaves their scope. Programs and targets are built and released inside such calls, since the GL
// context belongs to the render thread.
constexpr const char* RedFragment = R"(#version 430 core
out vec4 fragColour;
void main() { fragColour = vec4(1.0, 0.0, 0.0, 1.0); }
)";
constexpr const char* ThreadUniformFragment = R"(#version 430 core
uniform vec4 uColour;
out vec4 fragColour;
void main() { fragColour = uColour; }
)";

// Even frames clear to red and odd ones to green, so a frame that is lost, repeated or replayed
// out of order leaves a wrong colour in its slot.
TEST_F(RenderThreadTest, HundredFramesReplayOnTheRenderThreadWithOneSwapEach) {
    ASSERT_NE(RenderThreadId(), CurrentThreadId());
    EXPECT_TRUE(Main().IsRecording());
    const int swapsBefore = m_layer.swaps.load();
    // Sized before the first frame: the callbacks write by index on the render thread, and the
    // vector must not reallocate while they do.
    std::vector<Pixel> pixels(100);
    std::atomic<int> wrongThread{0};
    const std::uint64_t renderThread = RenderThreadId();
    for (int frame = 0; frame < 100; ++frame) {
        ASSERT_TRUE(Main().BeginFrame(false));
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        Main().SetRenderTarget(nullptr);
        Main().ClearColour(frame % 2 == 0 ? red : green);
        // The callback may run after this loop iteration has ended, so frame and renderThread are
        // copied. The two captured by reference are read only after EndFrameAndWait below has let
        // all hundred callbacks finish.
        Main().EndFrame([&pixels, &wrongThread, frame, renderThread](ImmediateRenderContext&) {
            if (CurrentThreadId() != renderThread) ++wrongThread;
            pixels[static_cast<std::size_t>(frame)] =
                drawtest::ReadPixel(WindowSize / 2, WindowSize / 2);
        });
        // The render thread swaps at the end of each replayed frame.
        Main().Present();
    }
    // A frame's swap follows its last command: inside the next frame, the
    // hundred are done and that one's is not.
    int swapsSeen = 0;
    ASSERT_TRUE(Main().BeginFrame(false));
    EndFrameAndWait([&](ImmediateRenderContext&) { swapsSeen = m_layer.swaps.load(); });
    EXPECT_EQ(swapsSeen - swapsBefore, 100);
    EXPECT_EQ(wrongThread.load(), 0);
    for (std::size_t frame = 0; frame < pixels.size(); ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(pixels[frame], frame % 2 == 0 ? Red : Green);
    }
    // The hundred frames of the loop and the one that read the swap count make 101.
    EXPECT_EQ(OnRenderThread([](ImmediateRenderContext& c) { return c.FrameTimes().frames; }),
              101u);
    // Finish's own frame is replayed without a swap.
    Idle();
    // Read after Idle, so that a late swap of the 101st frame cannot be counted against Finish.
    const int swapsBeforeFinish = m_layer.swaps.load();
    Main().Finish();
    EXPECT_EQ(m_layer.swaps.load(), swapsBeforeFinish);
}

// Skip-draw is set on the render thread before the frame opens. If the recorded command still saw
// it set, it would have run ahead of the frame's opening steps.
TEST_F(RenderThreadTest, WorkRecordedBetweenFramesRunsAfterTheNextFramesOpeningSteps) {
    Main().RunOnRenderThread([](ImmediateRenderContext& context) { context.SetSkipDraw(); }, false);
    // Both flags start at the opposite of what is expected, so a command that never ran fails the
    // test too.
    bool skipSeen = true;
    bool presentSeen = false;
    Main().RunOrRecord([&](ImmediateRenderContext& context) {
        skipSeen = context.SkipDraw();
        presentSeen = context.PresentFlag();
    });
    // Outside a frame the command is held as pending. BeginFrame takes the count from 1 to 0, and
    // the command then runs with that frame.
    EXPECT_EQ(Main().PendingCommandCount(), 1u);
    ASSERT_TRUE(Main().BeginFrame(false));
    EXPECT_EQ(Main().PendingCommandCount(), 0u);
    EndFrameAndWait();
    EXPECT_FALSE(skipSeen);  // the opening step cleared it first
    EXPECT_TRUE(presentSeen);
}

TEST_F(RenderThreadTest, CommandsOfAnotherGenerationAreSkipped) {
    const std::uint64_t generation = Main().Gl().Generation();
    bool staleRan = false;
    bool currentRan = false;
    ASSERT_TRUE(Main().BeginFrame(false));
    // Any generation other than the context's own counts as stale; generation + 1 is simply the
    // nearest such number. Skipping drops this one command and not the rest of the list, since the
    // one recorded after it still runs.
    Main().RecordCommand(
        DeferredCommand(generation + 1, [&](ImmediateRenderContext&) { staleRan = true; }));
    Main().RecordCommand(
        DeferredCommand(generation, [&](ImmediateRenderContext&) { currentRan = true; }));
    EndFrameAndWait();
    EXPECT_FALSE(staleRan);
    EXPECT_TRUE(currentRan);
}

TEST_F(RenderThreadTest, RecordedDrawsReplayAndAnUnreadyProgramDropsOnlyTheNextDraw) {
    ShaderProgram red("red");
    ShaderProgram pending("pending");  // never built: not usable
    // Creation makes GL calls, so it runs on the render thread. The call waits, so red is ready
    // before the first frame that uses it is recorded.
    ASSERT_TRUE(OnRenderThread([&](ImmediateRenderContext&) {
        return red.CreateFromSourceString(FullWindowVertex, RedFragment, nullptr, 0, 0);
    }));

    ASSERT_TRUE(Main().BeginFrame(false));
    DrawCall call;
    call.Pipeline().program = &red;
    RenderPassState& pass = call.Pass();
    pass.SetRenderTarget(nullptr);
    // Clearing to blue means that a red centre pixel can come only from a draw.
    pass.clearColours.push_back(ClearColour{{0.0f, 0.0f, 1.0f, 1.0f}});
    pass.clearFlags = ClearDepthFlag;
    Main().Submit(call);
    EXPECT_TRUE(pass.clearColours.empty());  // requests are one-shot
    Main().DrawArrays(GL_TRIANGLES, 0, 3);

    // Setting an unready program leaves the red one bound and marks the next draw to be dropped.
    // Of the three draws in this frame the second is lost, so the count is 2.
    Main().SetProgram(&pending);
    Main().DrawArrays(GL_TRIANGLES, 0, 3);  // dropped
    Main().DrawArrays(GL_TRIANGLES, 0, 3);  // drawn, with the red program still bound
    std::uint64_t draws = 0;
    Pixel pixel{};
    EndFrameAndWait([&](ImmediateRenderContext& context) {
        draws = context.Gl().DrawCount();
        pixel = drawtest::ReadPixel(WindowSize / 2, WindowSize / 2);
    });
    EXPECT_EQ(draws, 2u);
    EXPECT_EQ(pixel, Red);

    // A recorded draw whose program is not ready drops the next draw only.
    ASSERT_TRUE(Main().BeginFrame(false));
    // The same rule reached through Submit instead of SetProgram. Submit itself issues no draw, so
    // only the two DrawArrays calls below can count.
    DrawCall unready;
    unready.Pipeline().program = &pending;
    Main().Submit(unready);
    Main().DrawArrays(GL_TRIANGLES, 0, 3);
    Main().DrawArrays(GL_TRIANGLES, 0, 3);
    // The draw count starts again with each frame: one of two draws is dropped, which gives 1 and
    // not a running total of 3.
    EndFrameAndWait([&](ImmediateRenderContext& context) { draws = context.Gl().DrawCount(); });
    EXPECT_EQ(draws, 1u);

    // Released on the render thread, and waited for, before red goes out of scope on this one.
    Main().RunOnRenderThread([&](ImmediateRenderContext&) { (void)red.Release(); }, false);
}

TEST_F(RenderThreadTest, ClearsRecordedForATargetNoLongerBoundDoNothing) {
    // The lambda yields null when the textures or the framebuffer cannot be set up, which the
    // assertion after it catches.
    std::shared_ptr<RenderTarget> target = OnRenderThread([](ImmediateRenderContext&) {
        TextureDesc colour;
        colour.width = 4;
        colour.height = 4;
        colour.format = 7;  // RGBA8
        TextureDesc depth = colour;
        depth.format = 14;  // depth 24, stencil 8
        auto made = RenderTarget::Create();
        return made->InitWithTextures("pass", GL_TEXTURE_2D, &colour, 1, depth, RenderTargetQuiet)
                   ? made
                   : nullptr;
    });
    ASSERT_NE(target, nullptr);
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Records one frame with a depth clear and a colour clear for the target, and returns how many
    // glClear calls its replay made.
    const auto clears = [&](bool unbindFirst) {
        // The dispatch table changes only while the render thread is idle.
        Idle();
        auto counter = std::make_unique<test::GlCallCounter>();
        EXPECT_TRUE(Main().BeginFrame(false));
        Main().SetRenderTarget(target.get());
        if (unbindFirst) {
            // This unbind takes effect at replay, after the target is bound and before the clears
            // run. They then find another target bound than the one they were recorded for.
            Main().RunOrRecord([](ImmediateRenderContext& c) { c.Gl().BindRenderTarget(nullptr); });
        }
        Main().ClearDepthStencil(1.0f, ClearDepthFlag);
        Main().ClearColour(blue);
        EndFrameAndWait();
        Main().SetRenderTarget(nullptr);
        // Waits again before the counter is read and destroyed, because removing it changes the
        // dispatch table as well.
        Idle();
        const std::uint64_t calls = counter->Calls(GlEntry::Clear);
        counter.reset();
        return calls;
    };
    // The depth clear and the colour clear are issued separately, hence 2. With the target unbound
    // neither reaches GL.
    EXPECT_EQ(clears(false), 2u);
    EXPECT_EQ(clears(true), 0u);
    // Finish comes before the release, so that recorded work which may still name the target is
    // replayed while it exists.
    Main().Finish();
    Main().RunOnRenderThread([&](ImmediateRenderContext&) { target.reset(); }, false);
}

TEST_F(RenderThreadTest, RunOnRenderThreadFromMainWorkerAndRenderThread) {
    const std::uint64_t renderThread = RenderThreadId();
    std::uint64_t ranOn = 0;
    Main().RunOnRenderThread([&](ImmediateRenderContext&) { ranOn = CurrentThreadId(); }, true);
    EXPECT_EQ(ranOn, renderThread);

    // From a worker while the main thread waits (and submits no frame).
    std::uint64_t workerRanOn = 0;
    // The main thread sits in join meanwhile, so the worker's call has to be served without any
    // frame being opened or submitted.
    std::thread worker([&] {
        Main().RunOnRenderThread([&](ImmediateRenderContext&) { workerRanOn = CurrentThreadId(); },
                                 true);
    });
    worker.join();
    EXPECT_EQ(workerRanOn, renderThread);

    // On the render thread itself it runs at once, inside the outer call.
    int nested = 0;
    Main().RunOnRenderThread(
        [&](ImmediateRenderContext& context) {
            // Queueing this call and waiting for it would block the render thread on itself. Run
            // in place, it adds one and the outer function adds another, which gives 2.
            context.RunOnRenderThread([&](ImmediateRenderContext&) { ++nested; }, true);
            ++nested;
        },
        false);
    EXPECT_EQ(nested, 2);

    // A plain int is enough: each call returns only once its function has run, so no increment
    // overlaps another or the final read. A wake-up lost between the two threads would show here
    // as a hang.
    int roundTrips = 0;
    for (int i = 0; i < 10000; ++i) {
        Main().RunOnRenderThread([&](ImmediateRenderContext&) { ++roundTrips; }, false);
    }
    EXPECT_EQ(roundTrips, 10000);
}

// The last argument of RunOnRenderThread is true here, the case in which a fence could be made; an
// uninitialised context must still run the function but make no fence calls.
TEST_F(RenderThreadTest, RunOnAnUninitialisedContextMakesNoFence) {
    Main().RunOnRenderThread([](ImmediateRenderContext& c) { c.Gl().MarkUninitialised(); }, false);
    test::GlCallCounter counter;  // the render thread waits for work
    bool ran = false;
    Main().RunOnRenderThread([&](ImmediateRenderContext&) { ran = true; }, true);
    EXPECT_TRUE(ran);
    EXPECT_EQ(counter.Calls(GlEntry::FenceSync), 0u);
    EXPECT_EQ(counter.Calls(GlEntry::WaitSync), 0u);
    // Not initialised: BeginFrame refuses unless forced.
    EXPECT_FALSE(Main().BeginFrame(false));
}

TEST_F(RenderThreadTest, FrameMemoryIsAlignedSpillsToTheHeapAndExistsOnlyInFrames) {
    // With no frame open there is no arena to take from, so the result is empty: a null pointer,
    // size 0 and heap 0. Callers have to check the pointer.
    const FrameMemory none = Main().AllocateFrameMemory(16);
    EXPECT_EQ(none.pointer, nullptr);
    EXPECT_EQ(none.size, 0u);
    EXPECT_EQ(none.heap, 0u);

    ASSERT_TRUE(Main().BeginFrame(false));
    const FrameMemory first = Main().AllocateFrameMemory(1);
    const FrameMemory second = Main().AllocateFrameMemory(1);
    ASSERT_NE(first.pointer, nullptr);
    // Two one-byte requests lie 16 bytes apart, so each takes up a multiple of 16 and the next one
    // starts aligned.
    EXPECT_EQ(static_cast<char*>(second.pointer) - static_cast<char*>(first.pointer), 16);
    // The two small requests already occupy part of the arena, so a request for its whole size
    // cannot fit and goes to the heap.
    const FrameMemory spill = Main().AllocateFrameMemory(FrameArenaBytes);
    EXPECT_EQ(spill.heap, 1u);  // freed when the list is reused (ASan checks)
    std::memset(spill.pointer, 0xab, 64);
    EndFrameAndWait();

    // Viewports set between frames replay from the command's own copy.
    Viewport viewport{3, 4, 30, 40, 0.0f, 1.0f};
    Main().SetViewports(&viewport, 1);
    // Changed after recording but before replay. Had the command kept the pointer, the replay
    // would see 99 instead of 3.
    viewport.x = 99;
    ASSERT_TRUE(Main().BeginFrame(false));
    Viewport seen;
    EndFrameAndWait([&](ImmediateRenderContext& context) { seen = context.Gl().CachedViewport(); });
    EXPECT_EQ(seen.x, 3);
    EXPECT_EQ(seen.width, 30);
    EXPECT_EQ(seen.height, 40);
    // Further frames let the command lists be reused, which is the point where the spilled block
    // is freed.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(Main().BeginFrame(false));
        EndFrameAndWait();
    }
}

TEST_F(RenderThreadTest, ARetiredBufferEntrySurvivesTwoFramesNotThree) {
    GpuBuffer buffer;
    const std::uint64_t retired = buffer.id;
    // The old id is entered as retired, and the buffer takes a new id that has no entry, so its
    // count is 0.
    buffer.UnregisterFromContext();
    EXPECT_EQ(Main().RetiredBufferCount(retired), 3);
    EXPECT_NE(buffer.id, retired);  // what the buffer holds next is another buffer
    EXPECT_EQ(Main().RetiredBufferCount(buffer.id), 0);
    // Each frame takes one from the entry: 3 becomes 2, then 1, and the third frame brings it to
    // 0.
    for (const int expected : {2, 1, 0}) {
        ASSERT_TRUE(Main().BeginFrame(false));
        EndFrameAndWait();
        EXPECT_EQ(Main().RetiredBufferCount(retired), expected);
    }
}

TEST_F(RenderThreadTest, ABufferDestroyedWhileAFrameUsesItOutlivesTheRecordingSafely) {
    auto buffer = std::make_unique<GpuBuffer>();
    const std::uint32_t name = OnRenderThread([&](ImmediateRenderContext&) {
        return BufferInterface::Create(*buffer, "doomed", GL_ARRAY_BUFFER, GL_STATIC_DRAW,
                                       GL_DYNAMIC_DRAW, 64, 0, nullptr);
    });
    ASSERT_NE(name, 0u);
    buffer->size = buffer->allocatedSize = 64;
    ASSERT_TRUE(Main().BeginFrame(false));
    // A recorded update may be replayed long after this local is gone, and after the buffer object
    // too, since that is reset before the frame ends.
    const std::uint32_t value = 7;
    (void)BufferInterface::Update(*buffer, "doomed", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 0,
                                  sizeof(value), &value, BufferUpdateType::Orphan);
    BufferInterface::Destroy(*buffer, GL_ARRAY_BUFFER);
    // This call runs ahead of the open frame's commands, which are replayed only after EndFrame.
    // The GL name is therefore still alive: Destroy has so far only recorded the deletion.
    EXPECT_TRUE(
        OnRenderThread([&](ImmediateRenderContext&) { return gl.IsBuffer(name) == GL_TRUE; }));
    buffer.reset();  // the recorded update must not reach it now
    EndFrameAndWait();
    // Once the frame has been replayed the recorded deletion has run, and GL no longer knows the
    // name.
    EXPECT_FALSE(
        OnRenderThread([&](ImmediateRenderContext&) { return gl.IsBuffer(name) == GL_TRUE; }));
}

TEST_F(RenderThreadTest, AWorkerRecordsBufferUpdatesWhileMainRecordsFrames) {
    GpuBuffer buffer;
    ASSERT_NE(OnRenderThread([&](ImmediateRenderContext&) {
                  return BufferInterface::Create(buffer, "shared", GL_ARRAY_BUFFER, GL_STATIC_DRAW,
                                                 GL_DYNAMIC_DRAW, 16, BufferCreateDynamic, nullptr);
              }),
              0u);
    buffer.size = buffer.allocatedSize = 16;
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        // Every update writes to offset 0, so the buffer ends up holding whichever was replayed
        // last. That is 300 only if the worker's order is kept.
        for (std::uint32_t i = 1; i <= 300; ++i) {
            (void)BufferInterface::Update(buffer, "shared", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 0,
                                          sizeof(i), &i, BufferUpdateType::Recorded);
        }
        workerDone = true;
    });
    int frames = 0;
    // Runs at least five frames even when the worker finishes early, and goes on for as long as it
    // is still recording.
    while (!workerDone.load() || frames < 5) {
        ASSERT_TRUE(Main().BeginFrame(false));
        Main().SetScissor(true, 0, 0, 8, 8);
        // A draw of zero vertices gives the frame commands to interleave with the worker's without
        // changing any pixel.
        Main().DrawArrays(GL_POINTS, 0, 0);
        EndFrameAndWait();
        ++frames;
    }
    worker.join();
    // Updates recorded after the last frame of the loop was opened may still be waiting. One more
    // frame replays them before the buffer is read back.
    ASSERT_TRUE(Main().BeginFrame(false));
    EndFrameAndWait();
    const std::uint32_t last = OnRenderThread([&](ImmediateRenderContext&) {
        std::uint32_t value = 0;
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer.name);
        gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(value), &value);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        return value;
    });
    EXPECT_EQ(last, 300u);
    BufferInterface::Destroy(buffer, GL_ARRAY_BUFFER);
    Main().Finish();
}

TEST_F(RenderThreadTest, AnotherThreadsRecordsReplayInTheirOrderAcrossFrameOpenings) {
    // Records made between frames and ones made while the next frame opens
    // must not change places.
    constexpr std::uint32_t Count = 20000;
    // Only the render thread appends to this, so it needs no lock. The test reads it after the
    // worker has been joined and a last frame has been replayed.
    std::vector<std::uint32_t> replayed;
    replayed.reserve(Count);
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        for (std::uint32_t i = 0; i < Count; ++i) {
            Main().RunOrRecord([&replayed, i](ImmediateRenderContext&) { replayed.push_back(i); });
        }
        workerDone = true;
    });
    // The worker is joined before any assertion can leave the test.
    bool opened = true;
    // A failed BeginFrame ends the loop instead of asserting there: destroying a std::thread that
    // has not been joined would terminate the whole test program.
    while (opened && !workerDone.load()) {
        opened = Main().BeginFrame(false);
        if (opened) EndFrameAndWait();
    }
    worker.join();
    ASSERT_TRUE(opened);
    ASSERT_TRUE(Main().BeginFrame(false));
    EndFrameAndWait();
    ASSERT_EQ(replayed.size(), Count);
    // Gives the index of the first record smaller than the one before it, or the size if there is
    // none. For 0, 1, 3, 2 it is 3, and the message reads \"record 2 replayed after 3\". The
    // message is evaluated only on failure, so replayed[at] is not read past the end when all is
    // in order.
    const auto at = std::is_sorted_until(replayed.begin(), replayed.end()) - replayed.begin();
    EXPECT_EQ(static_cast<std::size_t>(at), replayed.size())
        << "record " << replayed[at] << " replayed after " << replayed[at - 1];
    Main().Finish();
}

TEST_F(RenderThreadTest, AStoppedRenderThreadLeavesEveryCallReturningAtOnce) {
    ASSERT_TRUE(Main().BeginFrame(false));
    EndFrameAndWait();
    // The render thread now waits at the barrier for the next frame.
    Main().StopRenderThread();
    bool ran = false;
    // With the thread gone nobody would serve the call. It must return without running the
    // function, neither waiting for ever nor running it on this thread.
    Main().RunOnRenderThread([&](ImmediateRenderContext&) { ran = true; }, true);
    EXPECT_FALSE(ran);
    // The render thread lets go of its GL context as it ends: only forced.
    ASSERT_TRUE(Main().BeginFrame(true));
    // Nothing is left to replay this frame. There is no value to check; the test passes by getting
    // through these three calls.
    Main().EndFrame({});
    Main().Present();
    Main().Finish();
}

TEST_F(RenderThreadTest, StopDuringFinishReleasesIt) {
    // The render thread is held inside a frame until the stop has begun.
    auto release = std::make_shared<Event>();
    ASSERT_TRUE(Main().BeginFrame(false));
    // The event is captured by value as a shared pointer, so the command keeps it alive for as
    // long as it waits on it.
    Main().RunOrRecord([release](ImmediateRenderContext&) { release->Wait(); });
    Main().EndFrame({});
    // StopRenderThread may itself have to wait for the held frame, so it gets a thread of its own
    // while this one sets the event 20 ms later. Setting it after the stop on one thread could
    // leave both waiting for each other.
    std::thread stopper([&] {
        std::thread stop([&] { Main().StopRenderThread(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release->Set();
        stop.join();
    });
    Main().Finish();  // returns whether the stop came first or second
    stopper.join();
}

TEST_F(RenderThreadTest, UniformsTexturesAndTargetsSetOnMainAreRecordedForTheRenderThread) {
    ShaderProgram program("uniform");
    ASSERT_TRUE(OnRenderThread([&](ImmediateRenderContext&) {
        return program.CreateFromSourceString(FullWindowVertex, ThreadUniformFragment, nullptr, 0, 0);
    }));
    const std::int32_t location = OnRenderThread(
        [&](ImmediateRenderContext&) { return program.GetUniformLocation("uColour"); });
    ASSERT_GE(location, 0);

    // A texture made on the render thread, filled from main, attached from
    // main to a target whose framebuffer the render thread makes.
    Texture texture;
    TextureDesc desc;
    desc.width = 4;
    desc.height = 4;
    desc.format = 7;  // RGBA8
    ASSERT_TRUE(OnRenderThread([&](ImmediateRenderContext&) { return texture.Create2D(desc); }));
    auto target = RenderTarget::Create();

    ASSERT_TRUE(Main().BeginFrame(false));
    target->InitEmpty();
    EXPECT_TRUE(target->SetColourTarget(&texture));
    std::vector<std::uint8_t> blue(4 * 4 * 4, 0);
    // Sets the third and fourth byte of each four-byte texel, so all 16 texels are opaque blue (0,
    // 0, 255, 255).
    for (std::size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
    texture.Update(0, 0, 0, 4, 4, 7, blue.data());
    blue.assign(blue.size(), 0);  // the recorded update has its own copy
    Main().SetProgram(&program);
    // Recorded with the frame like the draw. Over the black clear, a green centre pixel shows that
    // the uniform arrived before the draw did.
    program.SetUniform4f(location, 0.0f, 1.0f, 0.0f, 1.0f);
    Main().SetRenderTarget(nullptr);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Main().ClearColour(black);
    Main().ClearDepthStencil(1.0f, ClearDepthFlag);
    Main().DrawArrays(GL_TRIANGLES, 0, 3);
    Pixel drawn{};
    Pixel texel{};
    GLenum status = 0;
    EndFrameAndWait([&](ImmediateRenderContext& context) {
        drawn = drawtest::ReadPixel(WindowSize / 2, WindowSize / 2);
        // With the target bound, the status check and ReadPixel refer to its framebuffer and no
        // longer to the window. It is unbound again so that the window is current when the
        // callback ends.
        context.Gl().BindRenderTarget(target.get());
        status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
        texel = drawtest::ReadPixel(1, 1);
        context.Gl().BindRenderTarget(nullptr);
    });
    EXPECT_EQ(drawn, Green);
    EXPECT_EQ(status, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(texel, (Pixel{0, 0, 255, 255}));

    Main().RunOnRenderThread(
        [&](ImmediateRenderContext&) {
            // The target goes first, while the texture attached to it still exists.
            target.reset();
            texture.Release();
            (void)program.Release();
        },
        false);
}

TEST_F(RenderThreadTest, ShutdownReleasesOnTheRenderThreadAndStopsIt) {
    ASSERT_TRUE(Main().BeginFrame(false));
    // The frame is not waited for, so Shutdown may find it still being replayed.
    Main().EndFrame({});
    Main().Shutdown();
    EXPECT_FALSE(Main().Gl().IsInitialised());
    bool ran = false;
    // After Shutdown the call returns at once and drops the function, as it does after
    // StopRenderThread.
    Main().RunOnRenderThread([&](ImmediateRenderContext&) { ran = true; }, false);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace mrth::render
