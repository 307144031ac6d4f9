#pragma once
// The base of the game client and the loop that drives it on the logic
// thread: ticks of 20 ms of the process's millisecond clock, at most 10 per
// pass (an older backlog is dropped for good), then one draw with the
// fraction of the current tick. The loop never sleeps by itself: its pace
// is the frame presenter's barrier inside draw. It runs until the stop time
// is set and a pass starts at or after it.
//
// The loop and everything it calls run on the logic thread; the stop time
// may be set from any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "tarnwick/clientlib/gameshell/RingAverage.h"

namespace mrth {
class AppContext;
class Application;
class WindowInput;
}  // namespace mrth

namespace mrth::tarnwick {

class GameShell {
public:
    static constexpr std::int64_t TickMs = 20;
    static constexpr std::int32_t MaxTicksPerPass = 10;
    static constexpr std::uint32_t StampCount = 32;
    static constexpr std::uint64_t TimingSamples = 15;

    GameShell() = default;
    virtual ~GameShell() = default;
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    // The game's operations in the order the loop's owner knows them.
    //
    // The host services shared with the game; null without them.
    virtual std::shared_ptr<AppContext> getAppContext() { return nullptr; }
    // On the main thread, before the logic thread starts.
    virtual void attach() = 0;
    // The game's start-up, on the logic thread before the first pass.
    virtual void init(WindowInput& input) = 0;
    // One game cycle of TickMs.
    virtual void tick() = 0;
    // One frame; fraction is the part of the current tick gone, in [0, 1).
    virtual void draw(bool fullRedraw, float fraction) = 0;
    // The loop has ended.
    virtual void stop() = 0;
    // Before each draw: lays the frame out again (setFrameSize) when a
    // resize is pending.
    virtual void checkFrameSize();
    // The frame was laid out again; argument: what the interface layout gets.
    virtual void onResize(std::int32_t layout) = 0;
    // Lays the frame out for the current window and frame sizes.
    virtual void setFrameSize() = 0;

    // The loop; returns once stopped (after stop()).
    void run(WindowInput& input);

    // Ends the loop at the first pass that starts at or after ms (0 is
    // taken as 1: 0 means running). A stop set before run() starts is kept.
    void setStopTime(std::uint64_t ms);
    // setStopTime with the current time.
    void requestStop();
    std::uint64_t stopTimeMs() const { return m_stopTimeMs.load(std::memory_order_acquire); }

    Application* host() const { return m_host; }
    void setHost(Application* host) { m_host = host; }

    // A tick may set it to 0 to end the current pass's run of ticks.
    std::int32_t ticksThisPass() const { return m_ticksThisPass; }
    void setTicksThisPass(std::int32_t ticks) { m_ticksThisPass = ticks; }
    // Zeroes the tick and frame stamps (not their indexes).
    void clearStamps();

    // Frames per second over the last StampCount draws; 0 until then.
    std::int32_t fps() const { return m_fps; }
    std::uint64_t lastPassMs() const { return m_lastPassMs; }
    void setLastPassMs(std::uint64_t ms) { m_lastPassMs = ms; }
    const RingAverage& drawTimes() const { return m_drawTimes; }
    const RingAverage& tickTimes() const { return m_tickTimes; }
    const std::array<std::uint64_t, StampCount>& tickStamps() const { return m_tickStamps; }
    const std::array<std::uint64_t, StampCount>& frameStamps() const { return m_frameStamps; }

    void setFullRedraw(bool on) { m_fullRedraw = on; }
    bool fullRedraw() const { return m_fullRedraw; }
    bool resizePending() const { return m_resizePending; }
    void setResizePending(bool on) { m_resizePending = on; }

    // fps for StampCount frames drawn over elapsedMs, to the nearest integer.
    static std::int32_t FramesPerSecond(std::uint32_t elapsedMs);

private:
    void recordFrame(std::uint64_t nowMs);

    RingAverage m_drawTimes{TimingSamples};
    RingAverage m_tickTimes{TimingSamples};
    bool m_fullRedraw = false;
    Application* m_host = nullptr;
    bool m_resizePending = false;

    std::atomic<std::uint64_t> m_stopTimeMs{0};
    std::uint64_t m_lastPassMs = 0;
    std::int32_t m_ticksThisPass = 0;
    std::array<std::uint64_t, StampCount> m_tickStamps{};
    std::uint32_t m_tickStampIndex = 0;
    std::array<std::uint64_t, StampCount> m_frameStamps{};
    std::uint32_t m_frameStampIndex = 0;
    std::int32_t m_fps = 0;
};

}  // namespace mrth::tarnwick
