#pragma once
// The title's images for the sample caches, drawn here at the sizes the
// title lays out: the logo, the box, the standard and wide buttons, the
// check boxes (off, on, and both pressed), the two wide-button icons, the
// mute button, the volume slider's knob and notches and the world button.

#include <optional>
#include <string_view>

#include "cachebuilder/SpriteArchiveWriter.h"

namespace mrth::test {

// The file for one of "logo_vethra", "sl_button", "titlebox", "titlebutton", "titlebutton_wide42,1",
// "options_radio_buttons,0" (2, 4, 6), "login_icons", "title_mute" and
// "volume_options_bobble_slider"; none for any other name.
[[nodiscard]] std::optional<SpriteArchiveLayout> TitleSpriteFile(std::string_view name);

}  // namespace mrth::test
