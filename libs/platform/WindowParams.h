#pragma once
// How the application wants its window made.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth {

// -1 in a minimum means none.
struct WindowParams {
    // Client area; rewritten by AppWindow::RequestClientSize.
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    std::uint8_t flags = 0;
    std::string title;
    std::int32_t minimumContentWidth = -1;
    std::int32_t minimumContentHeight = -1;
    std::int32_t minimumTrackWidth = 160;
    std::int32_t minimumTrackHeight = 100;
    bool hasSavedPlacement = false;
    // The saved placement record (see WindowPlacement.h).
    std::vector<std::uint8_t> savedPlacement;
};

}  // namespace mrth
