/*
 * Owns one SDL window for the lifetime of an OsWindow object. Create settles the GL pixel format
 * first, makes the window, and builds the object only once SDL has returned a window, so the
 * methods use m_window without a null check. They pass their work straight to SDL and read state
 * back from it on request; beyond the handle and its id nothing is cached here that could fall out
 * of step with the desktop.
 */
#include "platform/os/OsWindow.h"

#include <SDL.h>

#include "platform/os/OsGlContextLayer.h"

namespace mrth::os {

std::unique_ptr<OsWindow> OsWindow::Create(const std::string& title, const HostRect& client,
                                           std::string& error) {
    // The visual is chosen when the window is made: the surface render
    // contexts ask for by default.
    if (!ApplyGlPixelFormat(GlPixelFormat{}, error)) return nullptr;
    // Hidden, so the caller can set size, title and borders first; nothing appears until Show.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    // A width or height of zero or less becomes 1: a request for 0 by 600 makes a 1 by 600 window.
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), client.x, client.y, client.width > 0 ? client.width : 1,
                         client.height > 0 ? client.height : 1, flags);
    if (window == nullptr) {
        // Copied at once, because a later SDL failure overwrites the message.
        error = SDL_GetError();
        return nullptr;
    }
    // An OpenGL window loads the GL driver; unloading it with the window
    // would leave its allocations without a module to name.
    KeepGlDriverResident();
    // Text arrives as text events, separately from the keys.
    SDL_StartTextInput();
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<OsWindow>(new OsWindow(window, SDL_GetWindowID(window)));
}

OsWindow::~OsWindow() {
    // Pointers handed out by Native and GlHandle dangle from here on.
    SDL_DestroyWindow(m_window);
}

void OsWindow::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(m_window, title.c_str());
}

std::string OsWindow::Title() const {
    const char* title = SDL_GetWindowTitle(m_window);
    return title != nullptr ? title : "";
}

void OsWindow::SetMinimumSize(int width, int height) {
    SDL_SetWindowMinimumSize(m_window, width, height);
}

void OsWindow::GetMinimumSize(int& width, int& height) const {
    SDL_GetWindowMinimumSize(m_window, &width, &height);
}

HostRect OsWindow::ClientRect() const {
    HostRect rect;
    SDL_GetWindowPosition(m_window, &rect.x, &rect.y);
    SDL_GetWindowSize(m_window, &rect.width, &rect.height);
    return rect;
}

void OsWindow::SetClientRect(const HostRect& client) {
    // Move and resize are two separate requests, and the size passes through the minimum of 1 in
    // SetClientSize.
    SDL_SetWindowPosition(m_window, client.x, client.y);
    SetClientSize(client.width, client.height);
}

void OsWindow::SetClientSize(int width, int height) {
    SDL_SetWindowSize(m_window, width > 0 ? width : 1, height > 0 ? height : 1);
}

void OsWindow::SetClientPosition(int x, int y) {
    SDL_SetWindowPosition(m_window, x, y);
}

void OsWindow::SetAlwaysOnTop(bool on) {
    SDL_SetWindowAlwaysOnTop(m_window, on ? SDL_TRUE : SDL_FALSE);
}

void OsWindow::SetResizable(bool on) {
    SDL_SetWindowResizable(m_window, on ? SDL_TRUE : SDL_FALSE);
}

bool OsWindow::GetBorders(FrameBorders& borders) const {
    // SDL's order is top, left, bottom, right; all four are int pointers, so a swapped pair would
    // still compile.
    return SDL_GetWindowBordersSize(m_window, &borders.top, &borders.left, &borders.bottom,
                                    &borders.right) == 0;
}

void OsWindow::GetDrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(m_window, &width, &height);
}

void OsWindow::Show() {
    SDL_ShowWindow(m_window);
}

void OsWindow::TakeInputFocus() {
    // An unmapped X window cannot take the focus; SDL checks that itself.
    SDL_SetWindowInputFocus(m_window);
}

void OsWindow::Hide() {
    SDL_HideWindow(m_window);
}

void OsWindow::Minimise() {
    SDL_MinimizeWindow(m_window);
}

void OsWindow::Maximise() {
    SDL_MaximizeWindow(m_window);
}

void OsWindow::Restore() {
    SDL_RestoreWindow(m_window);
}

bool OsWindow::SetFullscreenDesktop(bool on) {
    return SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

WindowStateFlags OsWindow::State() const {
    // Read once, so the five answers come from the same set of flags.
    const Uint32 flags = SDL_GetWindowFlags(m_window);
    WindowStateFlags state;
    state.shown = (flags & SDL_WINDOW_SHOWN) != 0;
    state.minimised = (flags & SDL_WINDOW_MINIMIZED) != 0;
    state.maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    // SDL's desktop fullscreen value contains this bit, so the test also holds after
    // SetFullscreenDesktop(true).
    state.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    state.inputFocus = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
    return state;
}

int OsWindow::DisplayIndex() const {
    return SDL_GetWindowDisplayIndex(m_window);
}

}  // namespace mrth::os
