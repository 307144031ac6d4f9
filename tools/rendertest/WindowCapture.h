#pragma once
// Shows a test's window and reads what the X server shows in it, so a test
// can compare the presented picture with what GL drew.

#include <string>

#include "platform/os/OsGlWindow.h"
#include "rendertest/PngWriter.h"

namespace mrth::test {

// Maps the window and waits until the server has it.
void ShowTestWindow(os::GlWindowHandle window);

// The window's pixels as the X server holds them (alpha 255); false with
// the reason in error.
[[nodiscard]] bool CaptureWindow(os::GlWindowHandle window, RgbaImage& image, std::string& error);

}  // namespace mrth::test
