#pragma once
// Windows that GL contexts draw to. The render device sees a window only
// through GlWindowHandle; the window layer owns the SDL window itself.

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace mrth::os {

// Colour, depth and stencil bits of the surfaces GL contexts are made for.
// The colour bits cover red, green and blue; the surface has no alpha.
struct GlPixelFormat {
    std::uint8_t colourBits = 32;
    std::uint8_t depthBits = 24;
    std::uint8_t stencilBits = 8;
};

// A borrowed SDL window. The owner keeps it alive while a context uses it.
class GlWindowHandle {
public:
    GlWindowHandle() = default;
    explicit GlWindowHandle(SDL_Window* window) : m_window(window) {}

    SDL_Window* Sdl() const { return m_window; }
    explicit operator bool() const { return m_window != nullptr; }
    bool operator==(const GlWindowHandle&) const = default;

private:
    SDL_Window* m_window = nullptr;
};

// Sets the surface attributes of windows created from now on. SDL picks a
// window's visual when it creates the window, so the window layer calls this
// before creating an OpenGL window. false: the reason is in error.
[[nodiscard]] bool ApplyGlPixelFormat(const GlPixelFormat& format, std::string& error);

// A hidden OpenGL window of its own, for tests, tools and the worker threads'
// contexts. Starts SDL's video subsystem while it lives.
class OsGlWindow {
public:
    // Null on failure, with SDL's reason in error.
    [[nodiscard]] static std::unique_ptr<OsGlWindow> CreateHidden(int width, int height,
                                                                  const GlPixelFormat& format,
                                                                  std::string& error);
    ~OsGlWindow();
    OsGlWindow(const OsGlWindow&) = delete;
    OsGlWindow& operator=(const OsGlWindow&) = delete;

    GlWindowHandle Handle() const { return GlWindowHandle(m_window); }
    // The drawable size in pixels.
    void GetDrawableSize(int& width, int& height) const;

private:
    explicit OsGlWindow(SDL_Window* window) : m_window(window) {}
    SDL_Window* m_window = nullptr;
};

}  // namespace mrth::os
