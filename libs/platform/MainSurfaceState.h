#pragma once
// What the logic thread needs to know of the window it draws for: whether
// a frame can be shown at all (not while the window is minimised or
// hidden) and the size in pixels its frames are drawn at. The main thread
// writes both as the window changes; the logic thread reads them each pass.

#include <atomic>
#include <cstdint>

namespace mrth {

class MainSurfaceState {
public:
    // Main thread.
    void SetSuspended(bool suspended) { m_suspended.store(suspended, std::memory_order_release); }
    void PublishDrawableSize(std::int32_t width, std::int32_t height);
    void SetFocused(bool focused) { m_focused.store(focused, std::memory_order_release); }

    // Any thread.
    bool IsSuspended() const { return m_suspended.load(std::memory_order_acquire); }
    // False (out unchanged) until a size was published.
    bool DrawableSize(std::int32_t& width, std::int32_t& height) const;
    // Whether the window has the keyboard focus; true until the desktop
    // says otherwise.
    bool HasFocus() const { return m_focused.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_suspended{false};
    std::atomic<bool> m_focused{true};
    // Width in the high half, height in the low half, written as one so a
    // reader never sees the width of one size with the height of another;
    // all ones until published.
    std::atomic<std::uint64_t> m_drawableSize{~std::uint64_t{0}};
};

}  // namespace mrth
