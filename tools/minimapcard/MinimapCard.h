#pragma once
// The minimap's golden cards, exact to the pixel: the fixture region's
// image at a scale, and the minimap drawn into a 170 x 160 disc at a yaw
// with every dot kind (labelled and not), an icon, tile highlights, the
// walk flag, the centre mark and a hint (its marker at yaw 0, its rim
// arrow at 512). minimapcard DIR writes them; the worldmap tests compare.

#include <cstdint>
#include <string>
#include <vector>

namespace mrth::test {

inline constexpr std::int32_t MinimapDrawCardWidth = 180;
inline constexpr std::int32_t MinimapDrawCardHeight = 170;
// Where the component sits on the draw card.
inline constexpr std::int32_t MinimapDrawCardLeft = 5;
inline constexpr std::int32_t MinimapDrawCardTop = 5;

// side x side pixels, side = scale x 104 + 96.
std::vector<std::uint32_t> MinimapRenderCard(std::int32_t scale);
std::vector<std::uint32_t> MinimapDrawCard(std::int32_t yaw);

// The cards' file names and sizes, in the order the program writes them.
struct MinimapCardFile {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
};
std::vector<MinimapCardFile> MinimapCards();

}  // namespace mrth::test
