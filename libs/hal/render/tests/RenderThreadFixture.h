#pragma once
// A device whose main context is created threaded: its "Deferred Render"
// thread replays what the test thread records, on Mesa under Xvfb.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/Event.h"
#include "hal/render/tests/GlStateFixture.h"

namespace mrth::render {

class RenderThreadTest : public GlStateTest {
protected:
    RenderThreadTest() { m_threaded = true; }

    void SetUp() override {
        GlStateTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Main().IsThreaded());
        m_device->MutableCaps().asyncProgramCreation = false;
    }

    // What f returns, computed on the render thread.
    template <typename F>
    auto OnRenderThread(F f) {
        decltype(f(Main())) result{};
        Main().RunOnRenderThread([&](ImmediateRenderContext& context) { result = f(context); },
                                 false);
        return result;
    }

    // Ends the open frame and waits until the render thread has run it;
    // check runs there after the frame's commands.
    void EndFrameAndWait(std::function<void(ImmediateRenderContext&)> check = {}) {
        const auto replayed = std::make_shared<Event>();
        Main().EndFrame([replayed, check](ImmediateRenderContext& context) {
            if (check) check(context);
            replayed->Set();
        });
        replayed->Wait();
    }

    std::uint64_t RenderThreadId() { return Main().Gl().OwnerThread(); }

    // Returns once the render thread has finished what it was given and
    // waits for more.
    void Idle() {
        Main().RunOnRenderThread([](ImmediateRenderContext&) {}, false);
    }
};

}  // namespace mrth::render
