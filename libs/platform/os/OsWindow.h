#pragma once
// The program's OpenGL window on the host. Created hidden and resizable;
// positions are of the client area's top-left corner in desktop pixels,
// sizes are of the client area. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/OsGlWindow.h"
#include "platform/os/OsVideo.h"

struct SDL_Window;

namespace mrth::os {

// The host's window object. Render contexts are made on it; the window
// owner keeps it alive while a context uses it.
using NativeWindow = SDL_Window*;

// Space the desktop's frame adds around the client area.
struct FrameBorders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

struct WindowStateFlags {
    bool shown = false;
    bool minimised = false;
    bool maximised = false;
    bool fullscreen = false;
    bool inputFocus = false;
};

class OsWindow {
public:
    // Needs a running video subsystem (StartVideo). Null on failure, with
    // the host's reason in error.
    [[nodiscard]] static std::unique_ptr<OsWindow> Create(const std::string& title,
                                                          const HostRect& client,
                                                          std::string& error);
    ~OsWindow();
    OsWindow(const OsWindow&) = delete;
    OsWindow& operator=(const OsWindow&) = delete;

    NativeWindow Native() const { return m_window; }
    GlWindowHandle GlHandle() const { return GlWindowHandle(m_window); }
    // Events name their window by this number.
    std::uint32_t Id() const { return m_id; }

    void SetTitle(const std::string& title);
    std::string Title() const;
    void SetMinimumSize(int width, int height);
    void GetMinimumSize(int& width, int& height) const;

    HostRect ClientRect() const;
    void SetClientRect(const HostRect& client);
    void SetClientSize(int width, int height);
    void SetClientPosition(int x, int y);
    // Keeps the window above the others (where the desktop allows it).
    void SetAlwaysOnTop(bool on);
    // Whether the user may drag the window's edges.
    void SetResizable(bool on);
    // The frame around the client area; false while the desktop has not
    // told it (a hidden window, or no window manager).
    [[nodiscard]] bool GetBorders(FrameBorders& borders) const;
    // The size in pixels that a render context draws to.
    void GetDrawableSize(int& width, int& height) const;

    void Show();
    void Hide();
    // Gives the window the keyboard focus; nothing while it is not shown.
    void TakeInputFocus();
    void Minimise();
    void Maximise();
    void Restore();
    // Covers the display the window is on, without changing the mode.
    [[nodiscard]] bool SetFullscreenDesktop(bool on);
    WindowStateFlags State() const;
    // The display the window is mostly on; -1 when unknown.
    int DisplayIndex() const;

private:
    OsWindow(NativeWindow window, std::uint32_t id) : m_window(window), m_id(id) {}

    NativeWindow m_window = nullptr;
    std::uint32_t m_id = 0;
};

}  // namespace mrth::os
