#pragma once
// Parameters of CreateMainContext and of every context's initialisation.

#include <cstdint>

#include "platform/os/OsGlWindow.h"

namespace mrth::render {

struct ContextParams {
    std::uint32_t width = 0;  // back-buffer size
    std::uint32_t height = 0;
    // Mode of the swap-interval call after creation: 1, 2, 3 give intervals
    // 1, 2, 4; -1 late-swap tearing; anything else 0.
    std::uint32_t swapInterval = 0;
    // The mode -1: synchronised swaps that tear rather than wait a whole
    // refresh when a frame is late; plain synchronised swaps where the
    // driver lacks it.
    static constexpr std::uint32_t AdaptiveSwapInterval = 0xFFFFFFFFu;
    std::uint8_t colourBits = 32;
    std::uint8_t depthBits = 24;
    std::uint8_t stencilBits = 8;
    std::uint8_t reserved = 0;  // copied, not read
    bool debug = false;         // ask for a debug context
    bool legacyOnly = false;    // skip the core-context attempts
    bool shared = false;        // secondary context sharing the main context's objects
    bool threaded = false;      // run the context on its own render thread
    // Keeps worker threads from getting contexts of their own.
    bool forbidSharedContexts = false;
    // Refuse a context the driver marks slow or that renders in software.
    // A setting: the program turns it on, tests and tools under Xvfb leave it off.
    bool requireHardwareAcceleration = false;
    // The window whose surface the context draws to; its owner keeps it alive.
    os::GlWindowHandle window;

    os::GlPixelFormat PixelFormat() const { return {colourBits, depthBits, stencilBits}; }
};

}  // namespace mrth::render
