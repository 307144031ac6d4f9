/*
 * Makes hidden windows that GL contexts can draw to. Creation keeps a fixed order: SDL's video
 * subsystem starts, the surface attributes are set, and only then is the window made, since SDL
 * reads those attributes at window creation. A failure after the start gives the subsystem back,
 * and a finished window holds its share of it until destroyed.
 */
#include "platform/os/OsGlWindow.h"

#include <SDL2/SDL.h>

#include "platform/os/OsGlContextLayer.h"
#include "platform/os/OsVideo.h"

namespace mrth::os {

bool ApplyGlPixelFormat(const GlPixelFormat& format, std::string& error) {
    // 32 colour bits are 8 per channel without alpha; 16 are 5-6-5.
    const int channelBits = format.colourBits >= 24 ? 8 : (format.colourBits >= 16 ? 5 : 4);
    const int greenBits = format.colourBits == 16 ? 6 : channelBits;
    // The chain stops at the first attribute SDL refuses, so the error text belongs to that one;
    // attributes set before it stay set.
    const bool ok = SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channelBits) == 0 &&
                    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, greenBits) == 0 &&
                    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channelBits) == 0 &&
                    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0) == 0 &&
                    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits) == 0 &&
                    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits) == 0 &&
                    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1) == 0;
    if (!ok) error = SDL_GetError();
    return ok;
}

std::unique_ptr<OsGlWindow> OsGlWindow::CreateHidden(int width, int height,
                                                     const GlPixelFormat& format,
                                                     std::string& error) {
    if (!StartVideo(error)) return nullptr;
    if (!ApplyGlPixelFormat(format, error)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        // Read before the quit below, whose own SDL calls could replace the text.
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // An OpenGL window loads the GL driver; unloading it with the window
    // would leave its allocations without a module to name.
    KeepGlDriverResident();
    return std::unique_ptr<OsGlWindow>(new OsGlWindow(window));
}

OsGlWindow::~OsGlWindow() {
    // The window goes first, because it belongs to the subsystem that the quit may shut down.
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void OsGlWindow::GetDrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(m_window, &width, &height);
}

}  // namespace mrth::os
