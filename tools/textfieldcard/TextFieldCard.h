#pragma once
// The text-field card: three fields in the project font (font 0 of
// tools/cachebuilder FontWriter) drawn with drawTextField: a left-aligned
// field with a selection, a shadow and the caret; a centred password field
// with a selection; and a scrolled field whose text runs past its box.

#include <cstdint>
#include <memory>
#include <vector>

#include "tarnwick/morvith3/pix/Font.h"
#include "toolkitrecorder/RecordingPixToolkit.h"

namespace mrth::test {

constexpr std::int32_t TextFieldCardWidth = 96;
constexpr std::int32_t TextFieldCardHeight = 64;

// The project font the card and the drawing tests use.
std::shared_ptr<tarnwick::Font> TextFieldCardFont();

void DrawTextFieldCard(RecordingPixToolkit& toolkit);
std::vector<std::uint32_t> TextFieldCardPixels();
std::vector<std::uint8_t> TextFieldCardPng();

}  // namespace mrth::test
