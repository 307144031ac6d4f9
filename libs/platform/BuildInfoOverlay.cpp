/*
 * Draws three titled text blocks down one column, each block placed by the line counts the earlier
 * ones returned.
 */
#include "platform/BuildInfoOverlay.h"

#include <algorithm>
#include <string>

namespace mrth {

namespace {

constexpr std::int32_t NoShadow = -1;

}  // namespace

void DrawBuildInfo(const ClientBuildInfo& client, std::int32_t contextWidth, std::int32_t contextHeight,
                   TextFont* font) {
    if (font == nullptr) return;
    const std::int32_t boxWidth = std::max(client.frameWidth, contextWidth);
    const std::int32_t boxHeight = std::max(client.frameHeight, contextHeight);
    const std::int32_t h = font->LineHeight();

    const auto drawBlock = [&](const char* title, const std::string& text, std::int32_t y) {
        font->DrawLeft(title, 0, y, BuildInfoColour, NoShadow);
        return font->DrawLines(text.c_str(), BuildInfoTextIndent, y, boxWidth - BuildInfoTextIndent, boxHeight - h,
                               BuildInfoColour, NoShadow, TextAlignX::Left, TextAlignY::Top, h);
    };
    // The extra 2 and 3 leave one empty row between blocks. With h = 10, 3 server lines and 2
    // client lines, the blocks start at y = 10, 10 * (3 + 2) = 50 and 10 * (3 + 2 + 3) = 80.
    const std::int32_t serverLines = drawBlock("server:", GetServerInfoText(client), h);
    const std::int32_t clientLines = drawBlock("client:", GetClientBuildText(), h * (serverLines + 2));
    drawBlock("operating system:", GetOsText(), h * (serverLines + clientLines + 3));
}

}  // namespace mrth
