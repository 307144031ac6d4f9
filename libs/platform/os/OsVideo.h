#pragma once
// The host's video services beside the window itself: the video subsystem's
// lifetime, the displays, the clipboard, cursors and mouse capture. Main
// thread only, except where a function says otherwise.

#include <string>
#include <vector>

struct SDL_Cursor;

namespace mrth::os {

// A rectangle in desktop pixels: top-left corner and size.
struct HostRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Starts the video subsystem; counted, so each successful start needs one
// StopVideo. Closing the last window does not turn into a quit request: the
// window's close handlers decide.
[[nodiscard]] bool StartVideo(std::string& error);
void StopVideo();

// One display: its whole area and the part left for windows (without
// panels and docks), in desktop coordinates.
struct DisplayArea {
    HostRect bounds;
    HostRect usable;
};

// Every display, display 0 (the primary) first; empty when the video
// subsystem is not running or the displays cannot be read.
std::vector<DisplayArea> ListDisplays();

// The refresh rate of the display's current mode in hertz; 0 when the host
// does not say (a virtual display may not).
int DisplayRefreshHz(int displayIndex);

// Puts UTF-8 text on the clipboard; false when the host refused it.
[[nodiscard]] bool SetClipboardUtf8(const std::string& text);
// The clipboard's text as UTF-8; empty when it holds none or there is no
// clipboard (no selection owner, no video subsystem). Main thread only.
[[nodiscard]] std::string GetClipboardUtf8();

// Mouse cursors. Null is no cursor.
using CursorHandle = SDL_Cursor*;
CursorHandle CreateArrowCursor();
void ShowCursorShape(CursorHandle cursor);
void FreeCursor(CursorHandle cursor);

// Keeps mouse events coming while a button is held outside the window.
void CaptureMouse(bool on);

}  // namespace mrth::os
