// GL objects let go of off the owner thread, buffers retired by identity,
// the fallback texture held by the frames that sample it, programs stamped
// by frame: with a main context on a render thread of its own, and one run
// directly from a thread without a context.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "core/ThreadRecord.h"
#include "hal/render/BufferInterface.h"
#include "hal/render/DrawCall.h"
#include "hal/render/GpuBuffer.h"
#include "hal/render/RenderTarget.h"
#include "hal/render/ShaderProgram.h"
#include "hal/render/Texture.h"
#include "hal/render/TextureCopyShaders.h"
#include "hal/render/VertexArrayCache.h"
#include "hal/render/VertexAttributeDesc.h"
#include "hal/render/VertexLayout.h"
#include "hal/render/tests/GlDrawHelpers.h"
#include "hal/render/tests/TestFormats.h"
#include "hal/render/tests/RenderThreadFixture.h"
#include "rendertest/GlCallCounter.h"
#include "rendertest/GlContextCheck.h"

namespace mrth::render {
namespace {

using drawtest::Pixel;
constexpr Pixel Black{0, 0, 0, 255};
using drawtest::Green;
constexpr Pixel Magenta{255, 0, 255, 255};
constexpr float BlackRgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr std::uint32_t ReleaseVec2 = 1;  // two floats
using testformat::Rgba8;

constexpr const char* PositionVertex = R"(#version 430 core
in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
)";
constexpr const char* GreenFragment = R"(#version 430 core
out vec4 fragColour;
void main() { fragColour = vec4(0.0, 1.0, 0.0, 1.0); }
)";
// Reads unit 0, where nothing but the fallback texture is bound.
constexpr const char* UnitZeroFragment = R"(#version 430 core
uniform sampler2D uTexture;
out vec4 fragColour;
void main() { fragColour = texture(uTexture, vec2(0.5)); }
)";

// Two triangles over the left or the right half of the window, wound
// clockwise: the first raster preset culls the other side.
std::vector<float> HalfQuad(bool right) {
    const float l = right ? 0.0f : -1.0f;
    const float r = right ? 1.0f : 0.0f;
    return {l, -1, l, 1, r, 1, l, -1, r, 1, r, -1};
}

// What a test lets go of: a target with a colour texture of its own and a
// program, with their GL names.
struct Objects {
    std::shared_ptr<RenderTarget> target;
    std::unique_ptr<ShaderProgram> program;
    std::uint32_t framebuffer = 0;
    std::uint32_t texture = 0;
    std::uint32_t programName = 0;
};

// Made on the calling thread's context.
Objects MakeObjects() {
    Objects made;
    TextureDesc colour;
    colour.width = 4;
    colour.height = 4;
    colour.format = Rgba8;
    made.target = RenderTarget::Create();
    EXPECT_TRUE(made.target->InitWithTextures("doomed", GL_TEXTURE_2D, &colour, 1, TextureDesc(),
                                              RenderTargetQuiet));
    made.program = std::make_unique<ShaderProgram>("doomed");
    EXPECT_TRUE(made.program->CreateFromSourceString(drawtest::FullWindowVertex, GreenFragment,
                                                     nullptr, 0, 0));
    made.framebuffer = made.target->FramebufferName();
    made.texture = made.target->ColourTextures().at(0)->GlName();
    made.programName = made.program->GlName();
    return made;
}

// Whether each name is still a live GL object, on the calling thread's context.
std::array<bool, 3> Alive(const Objects& objects) {
    return {gl.IsFramebuffer(objects.framebuffer) == GL_TRUE,
            gl.IsTexture(objects.texture) == GL_TRUE, gl.IsProgram(objects.programName) == GL_TRUE};
}

constexpr std::array<bool, 3> AllAlive{true, true, true};
constexpr std::array<bool, 3> NoneAlive{false, false, false};

// Lets go of both on a new thread that has no GL context; its id.
std::uint64_t ReleaseOnAThreadWithoutContext(Objects& objects) {
    std::uint64_t thread = 0;
    std::thread worker([&] {
        thread = CurrentThreadId();
        objects.target.reset();
        objects.program.reset();
    });
    worker.join();
    return thread;
}

class ReleaseTest : public RenderThreadTest {
protected:
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(Main().BeginFrame(false));
            EndFrameAndWait();
        }
    }

    // The dispatch table changes only while the render thread is idle.
    std::unique_ptr<test::GlCallCounter> StartCounting() {
        Idle();
        return std::make_unique<test::GlCallCounter>();
    }
    void StopCounting(std::unique_ptr<test::GlCallCounter>& counter) {
        Idle();
        counter.reset();
    }
};

TEST_F(ReleaseTest, TargetsAndProgramsLetGoOfOnAThreadWithoutContextGoOnTheRenderThread) {
    Objects objects = OnRenderThread([](ImmediateRenderContext&) { return MakeObjects(); });
    ASSERT_EQ(OnRenderThread([&](ImmediateRenderContext&) { return Alive(objects); }), AllAlive);
    auto counter = StartCounting();

    ASSERT_TRUE(Main().BeginFrame(false));
    const std::uint64_t worker = ReleaseOnAThreadWithoutContext(objects);
    EXPECT_EQ(counter->CallsOnThread(worker), 0u);
    // Recorded for the frame's end: nothing has gone yet.
    EXPECT_EQ(OnRenderThread([&](ImmediateRenderContext&) { return Alive(objects); }), AllAlive);
    EndFrameAndWait();
    EXPECT_EQ(OnRenderThread([&](ImmediateRenderContext&) { return Alive(objects); }), NoneAlive);
    EXPECT_EQ(counter->Calls(GlEntry::DeleteFramebuffers), 1u);
    EXPECT_EQ(counter->Calls(GlEntry::DeleteProgram), 1u);
    StopCounting(counter);
}

TEST_F(ReleaseTest, ADeviceTornDownWithReleasesQueuedRunsThemBeforeItsContextGoes) {
    // The context's copy programs and storage copy programs (one vertex
    // stage shared by all) and their quads were made before counting and go
    // with the context.
    const std::uint64_t copyPrograms = OnRenderThread([](ImmediateRenderContext& context) {
        std::uint64_t built = 0;
        for (std::int32_t index = 0; index < CopyShaderCount; ++index) {
            if (context.Gl().CopyShaders()->Program(index).GlName() != 0) ++built;
        }
        return built;
    });
    ASSERT_GT(copyPrograms, 0u);
    const std::uint64_t storagePrograms = OnRenderThread([](ImmediateRenderContext& context) {
        std::uint64_t built = 0;
        if (StorageCopyShaders* const storage = context.Gl().StorageCopies()) {
            for (std::int32_t index = 0; index < StorageCopyCount; ++index) {
                if (storage->Program(index).GlName() != 0) ++built;
            }
        }
        return built;
    });
    const std::uint64_t quads = storagePrograms > 0 ? 2 : 1;
    auto counter = StartCounting();
    Objects objects = OnRenderThread([](ImmediateRenderContext&) { return MakeObjects(); });
    GpuBuffer buffer;
    ASSERT_NE(OnRenderThread([&](ImmediateRenderContext&) {
                  return BufferInterface::Create(buffer, "doomed", GL_ARRAY_BUFFER, GL_STATIC_DRAW,
                                                 GL_DYNAMIC_DRAW, 64, 0, nullptr);
              }),
              0u);

    // Between frames, and no frame follows.
    const std::uint64_t worker = ReleaseOnAThreadWithoutContext(objects);
    std::thread bufferWorker([&] { BufferInterface::Destroy(buffer, GL_ARRAY_BUFFER); });
    bufferWorker.join();
    EXPECT_EQ(counter->CallsOnThread(worker), 0u);
    EXPECT_GE(Main().QueuedReleaseCount(), 5u);  // framebuffer, texture, program, buffer, stages

    test::KeepGlDriverLoaded();
    RenderDevice::Destroy();
    // Every object made since counting began is gone again; the fallback
    // texture and the copy set, made with the context, go too.
    EXPECT_EQ(counter->Calls(GlEntry::DeleteFramebuffers),
              counter->Calls(GlEntry::GenFramebuffers));
    EXPECT_EQ(counter->Calls(GlEntry::DeleteTextures), counter->Calls(GlEntry::GenTextures) + 1);
    EXPECT_EQ(counter->Calls(GlEntry::DeleteProgram),
              counter->Calls(GlEntry::CreateProgram) + copyPrograms + storagePrograms);
    EXPECT_EQ(counter->Calls(GlEntry::DeleteShader),
              counter->Calls(GlEntry::CreateShader) + copyPrograms + storagePrograms + 1);
    EXPECT_EQ(counter->Calls(GlEntry::DeleteBuffers),
              counter->Calls(GlEntry::GenBuffers) + quads);
    EXPECT_EQ(counter->Calls(GlEntry::GenBuffers), 1u);
    counter.reset();
}

TEST_F(ReleaseTest, ANewBufferAtARetiredBuffersAddressRunsItsRecordedWorkTheOldOnesIsDropped) {
    const VertexAttributeDesc position =
        VertexAttributeDesc::Make(0, "position", ReleaseVec2, false, 0, 0);
    VertexLayout layout;
    ASSERT_TRUE(layout.SetAttributes(&position, 1));
    ShaderProgram green("green");
    ASSERT_TRUE(OnRenderThread([&](ImmediateRenderContext&) {
        return green.CreateFromSourceString(PositionVertex, GreenFragment, &position, 1, 0);
    }));
    const std::uint32_t bytes = static_cast<std::uint32_t>(HalfQuad(false).size() * sizeof(float));

    // Storage a buffer is made in, destroyed in and made in again.
    alignas(GpuBuffer) unsigned char storage[sizeof(GpuBuffer)];
    const auto makeAndDraw = [&](bool right) {
        GpuBuffer* const buffer = new (storage) GpuBuffer();
        EXPECT_NE(OnRenderThread([&](ImmediateRenderContext&) {
                      return BufferInterface::Create(*buffer, "half", GL_ARRAY_BUFFER,
                                                     GL_STATIC_DRAW, GL_DYNAMIC_DRAW, bytes,
                                                     BufferCreateDynamic, nullptr);
                  }),
                  0u);
        const std::vector<float> vertices = HalfQuad(right);
        (void)BufferInterface::Update(*buffer, "half", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 0, bytes,
                                      vertices.data(), BufferUpdateType::Recorded);
        DrawCall call;
        GpuBuffer* const buffers[] = {buffer};
        call.VertexInput().SetLayout(&layout, 1, buffers);
        call.Pipeline().program = &green;
        Main().Submit(call);
        Main().DrawArrays(GL_TRIANGLES, 0, 6);
        return buffer;
    };

    ASSERT_TRUE(Main().BeginFrame(false));
    Main().SetRenderTarget(nullptr);
    Main().ClearColour(BlackRgba);
    Main().ClearDepthStencil(1.0f, ClearDepthFlag);
    GpuBuffer* const old = makeAndDraw(false);
    BufferInterface::Destroy(*old, GL_ARRAY_BUFFER);
    old->~GpuBuffer();
    GpuBuffer* const fresh = makeAndDraw(true);
    ASSERT_EQ(static_cast<void*>(fresh), static_cast<void*>(old));
    Pixel left{};
    Pixel right{};
    EndFrameAndWait([&](ImmediateRenderContext&) {
        left = drawtest::ReadPixel(WindowSize / 4, WindowSize / 2);
        right = drawtest::ReadPixel(3 * WindowSize / 4, WindowSize / 2);
    });
    EXPECT_EQ(left, Black);   // the destroyed buffer's upload and draw were dropped
    EXPECT_EQ(right, Green);  // the one in its place had both run

    BufferInterface::Destroy(*fresh, GL_ARRAY_BUFFER);
    fresh->~GpuBuffer();
    (void)OnRenderThread([&](ImmediateRenderContext&) { return green.Release(); });
    Frames(1);
}

TEST_F(ReleaseTest, TheFallbackTextureOutlivesAResetAndASweepInTheFrameThatSamplesIt) {
    ShaderProgram sampler("unit zero");
    ASSERT_TRUE(OnRenderThread([&](ImmediateRenderContext&) {
        return sampler.CreateFromSourceString(drawtest::FullWindowVertex, UnitZeroFragment, nullptr,
                                              0, 0);
    }));
    const std::uint32_t fallback = OnRenderThread(
        [](ImmediateRenderContext& context) { return context.Gl().FallbackTexture()->GlName(); });
    ASSERT_NE(fallback, 0u);

    ASSERT_TRUE(Main().BeginFrame(false));
    Main().SetRenderTarget(nullptr);
    Main().ClearColour(BlackRgba);
    Main().ClearDepthStencil(1.0f, ClearDepthFlag);
    Main().SetProgram(&sampler);
    Main().DrawArrays(GL_TRIANGLES, 0, 3);
    // Before the frame is replayed, the context lets go of its default
    // texture and the device's vertex-array pool is swept.
    OnRenderThread([](ImmediateRenderContext& context) {
        context.Gl().ReleaseFallbackTexture();
        GetRenderDevice()->VertexArrays()->Sweep();
        return true;
    });
    EXPECT_TRUE(
        OnRenderThread([&](ImmediateRenderContext&) { return gl.IsTexture(fallback) == GL_TRUE; }));
    Pixel drawn{};
    EndFrameAndWait([&](ImmediateRenderContext&) {
        drawn = drawtest::ReadPixel(WindowSize / 2, WindowSize / 2);
    });
    EXPECT_EQ(drawn, Magenta);
    // No frame names it any more.
    Frames(1);
    EXPECT_FALSE(
        OnRenderThread([&](ImmediateRenderContext&) { return gl.IsTexture(fallback) == GL_TRUE; }));
    (void)OnRenderThread([&](ImmediateRenderContext&) { return sampler.Release(); });
}

TEST_F(ReleaseTest, UseProgramStampsTheFrameNumberWhateverTheClockDoes) {
    ShaderProgram everyFrame("every frame");
    ShaderProgram firstOnly("first only");
    ASSERT_TRUE(OnRenderThread([&](ImmediateRenderContext&) {
        return everyFrame.CreateFromSourceString(drawtest::FullWindowVertex, GreenFragment, nullptr,
                                                 0, 0) &&
               firstOnly.CreateFromSourceString(drawtest::FullWindowVertex, GreenFragment, nullptr,
                                                0, 0);
    }));
    std::uint64_t firstFrame = 0;
    const float clock[] = {5.0f, 1.0e6f, -30.0f, 5.0f};
    for (std::size_t i = 0; i < std::size(clock); ++i) {
        SCOPED_TRACE(i);
        SetApplicationSeconds(clock[i]);  // jumps either way
        ASSERT_TRUE(Main().BeginFrame(false));
        if (i == 0) Main().SetProgram(&firstOnly);
        Main().SetProgram(&everyFrame);
        std::uint64_t frame = 0;
        EndFrameAndWait(
            [&](ImmediateRenderContext& context) { frame = context.Gl().FrameNumber(); });
        if (i == 0) firstFrame = frame;
        EXPECT_EQ(everyFrame.LastUseFrame(), frame);
        EXPECT_EQ(firstOnly.LastUseFrame(), firstFrame);
        EXPECT_EQ(frame, firstFrame + i);
    }
    OnRenderThread([&](ImmediateRenderContext&) {
        (void)everyFrame.Release();
        (void)firstOnly.Release();
        return true;
    });
}

// Workers retire buffers and let go of programs while the main thread
// records frames that update and draw other buffers and the render thread
// replays them (the ThreadSanitizer build runs this too).
TEST_F(ReleaseTest, ReleasesAndRetiredBuffersHoldUnderConcurrentDestroyAndReplay) {
    constexpr int PerWorker = 24;
    constexpr int Workers = 2;
    std::vector<std::unique_ptr<GpuBuffer>> doomedBuffers(PerWorker * Workers);
    std::vector<std::unique_ptr<ShaderProgram>> doomedPrograms(PerWorker * Workers);
    std::vector<std::uint32_t> names;
    OnRenderThread([&](ImmediateRenderContext&) {
        for (std::size_t i = 0; i < doomedBuffers.size(); ++i) {
            doomedBuffers[i] = std::make_unique<GpuBuffer>();
            names.push_back(BufferInterface::Create(*doomedBuffers[i], "doomed", GL_ARRAY_BUFFER,
                                                    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, 16,
                                                    BufferCreateDynamic, nullptr));
            doomedPrograms[i] = std::make_unique<ShaderProgram>("doomed");
            (void)doomedPrograms[i]->CreateFromSourceString(drawtest::FullWindowVertex,
                                                            GreenFragment, nullptr, 0, 0);
        }
        return true;
    });
    GpuBuffer kept;
    ASSERT_NE(OnRenderThread([&](ImmediateRenderContext&) {
                  return BufferInterface::Create(kept, "kept", GL_ARRAY_BUFFER, GL_STATIC_DRAW,
                                                 GL_DYNAMIC_DRAW, 16, BufferCreateDynamic, nullptr);
              }),
              0u);

    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < PerWorker; ++i) {
                const std::size_t at = static_cast<std::size_t>(w * PerWorker + i);
                BufferInterface::Destroy(*doomedBuffers[at], GL_ARRAY_BUFFER);
                doomedBuffers[at].reset();
                doomedPrograms[at].reset();
            }
            ++done;
        });
    }
    std::uint32_t value = 0;
    while (done.load() < Workers) {
        ASSERT_TRUE(Main().BeginFrame(false));
        ++value;
        (void)BufferInterface::Update(kept, "kept", GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW, 0,
                                      sizeof(value), &value, BufferUpdateType::Recorded);
        Main().DrawArrays(GL_POINTS, 0, 0);
        EndFrameAndWait();
    }
    for (std::thread& worker : workers) worker.join();
    Frames(1);

    const auto alive = OnRenderThread([&](ImmediateRenderContext&) {
        int count = 0;
        for (const std::uint32_t name : names) count += gl.IsBuffer(name) == GL_TRUE ? 1 : 0;
        std::uint32_t last = 0;
        gl.BindBuffer(GL_ARRAY_BUFFER, kept.name);
        gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(last), &last);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        return std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(count), last};
    });
    EXPECT_EQ(alive[0], 0u);
    EXPECT_EQ(alive[1], value);
    BufferInterface::Destroy(kept, GL_ARRAY_BUFFER);
    Frames(1);
}

TEST_F(ReleaseTest, AGlCallOnAThreadWithoutContextFailsTheTest) {
    const std::uint64_t before = test::GlContextViolationCount();
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            std::thread stray([] { gl.Flush(); });
            stray.join();
        },
        "glFlush called on thread");
    EXPECT_EQ(test::GlContextViolationCount(), before + 1);
}

// The main context run directly by the test thread, as this client runs
// it, while another thread without a context lets go of objects.
using DirectReleaseTest = GlStateTest;

TEST_F(DirectReleaseTest, ReleasesFromAThreadWithoutContextRunAtTheOwnersFrameEnd) {
    Objects objects = MakeObjects();
    test::GlCallCounter counter;
    const std::uint64_t worker = ReleaseOnAThreadWithoutContext(objects);
    EXPECT_EQ(counter.CallsOnThread(worker), 0u);
    EXPECT_GE(Main().QueuedReleaseCount(), 3u);
    EXPECT_EQ(Alive(objects), AllAlive);

    ASSERT_TRUE(Main().BeginFrame(false));
    Main().EndFrame({});
    EXPECT_EQ(Main().QueuedReleaseCount(), 0u);
    EXPECT_EQ(Alive(objects), NoneAlive);
}

}  // namespace
}  // namespace mrth::render
