#pragma once
// The build-information overlay the game client draws each frame while its
// build-information preference is on.

#include <cstdint>

#include "platform/BuildInfo.h"
#include "platform/TextFont.h"

namespace mrth {

constexpr std::uint32_t BuildInfoColour = 0xFFFF00;
constexpr std::int32_t BuildInfoTextIndent = 20;

// Draws the server, client and operating-system texts one under the other
// in a box as large as the larger of the client's frame and the main render
// context. Nothing is drawn without a font.
void DrawBuildInfo(const ClientBuildInfo& client, std::int32_t contextWidth, std::int32_t contextHeight,
                   TextFont* font);

}  // namespace mrth
