#pragma once
// How far the title screen's files have loaded: a picture in the binary
// archive, the title's images in the sprite archive and one optional image,
// each the file named "" of a group named after it.

#include <array>
#include <cstdint>
#include <string_view>

namespace mrth::tarnwick {

class Archive;

class TitleAssets {
public:
    static constexpr std::array<std::string_view, 1> BinaryNames{"titlewide.png"};
    static constexpr std::array<std::string_view, 21> SpriteNames{"logo_vethra",
                                                                  "rora_razodud_ized",
                                                                  "logo_seasonal_mode",
                                                                  "titlebox",
                                                                  "titlebutton",
                                                                  "titlebutton_large",
                                                                  "play_now_text",
                                                                  "titlebutton_wide42,1",
                                                                  "vesks",
                                                                  "title_mute",
                                                                  "volume_options_bobble_slider",
                                                                  "options_radio_buttons,0",
                                                                  "options_radio_buttons,2",
                                                                  "options_radio_buttons,4",
                                                                  "options_radio_buttons,6",
                                                                  "login_icons",
                                                                  "sl_back",
                                                                  "sl_flags",
                                                                  "sl_arrows",
                                                                  "sl_stars",
                                                                  "sl_button"};
    // Counted only when the sprite archive has them.
    static constexpr std::array<std::string_view, 1> OptionalSpriteNames{"logo_speedrunning"};

    // Files of the three lists that are ready; asking requests those that
    // are not yet present.
    [[nodiscard]] static std::int32_t countReady(Archive& binary, Archive& sprites);
    // Both fixed lists plus the optional names whose group exists.
    [[nodiscard]] static std::int32_t countTotal(const Archive& sprites);
};

}  // namespace mrth::tarnwick
