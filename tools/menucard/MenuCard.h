#pragma once
// The menu card: an open right-click menu in the project font (the text
// field card's font) with its header, five rows of coloured targets and the
// pointer on the third row, drawn by MiniMenu::draw over a plain backdrop.

#include <cstdint>
#include <vector>

#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::test {

constexpr std::int32_t MenuCardWidth = 200;
constexpr std::int32_t MenuCardHeight = 120;

void DrawMenuCard(RecordingPixToolkit& toolkit);
std::vector<std::uint32_t> MenuCardPixels();
std::vector<std::uint8_t> MenuCardPng();

}  // namespace mrth::test
