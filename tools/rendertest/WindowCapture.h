#pragma once
// Shows a test's window and reads what the X server shows in it, so a test
// can compare the presented picture with what GL drew.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/OsGlWindow.h"
#include "rendertest/PngWriter.h"

namespace mrth::test {

// Maps the window and waits until the server has it.
void ShowTestWindow(os::GlWindowHandle window);

// The window's size as the X server holds it (SDL may hold another number
// for it); false with the reason in error.
[[nodiscard]] bool WindowServerSize(os::GlWindowHandle window, int& width, int& height,
                                    std::string& error);

// The window's pixels as the X server holds them (alpha 255); false with
// the reason in error.
[[nodiscard]] bool CaptureWindow(os::GlWindowHandle window, RgbaImage& image, std::string& error);

// A hash of the window's colours as the X server holds them (24-bit
// TrueColor, 32-bit pixels), after the program's requests on its own
// connection are done; with image, the pixels too. False with the reason.
[[nodiscard]] bool HashWindow(os::GlWindowHandle window, std::uint64_t& hash, RgbaImage* image,
                              std::string& error);

// After the frame expected (RGBA rows from the window's top-left corner) was
// drawn: swaps and reads the window back until the colour channels of that
// corner equal the frame, up to attempts times, raising it after a miss. Other
// programs' windows on the same display may cover it for a moment. The
// count of unequal channels of the last read (0: shown); false with the
// reason in error when the window cannot be read or is smaller.
[[nodiscard]] bool SwapUntilShown(os::GlWindowHandle window, const RgbaImage& expected,
                                  int attempts, std::size_t& unequal, std::string& error);

}  // namespace mrth::test
