/*
 * Builds a right-click menu with fixed entries and draws it open onto a recording toolkit.
 * MenuCardPng wraps MenuCardPixels, which wraps DrawMenuCard, so image, pixels and recorded calls
 * come from one drawing.
 */
#include "menucard/MenuCard.h"

#include "pixtestcard/TestCard.h"
#include "tarnwick/morvith3/interface/MiniMenu.h"
#include "tarnwick/morvith3/interface/MiniMenuHost.h"
#include "textfieldcard/TextFieldCard.h"

namespace mrth::test {

namespace {

class CardHost final : public tarnwick::MiniMenuHost {
public:
    Rect viewportBounds() const override { return {0, 0, MenuCardWidth, MenuCardHeight}; }
};

}  // namespace

void DrawMenuCard(RecordingPixToolkit& toolkit) {
    CardHost host;
    tarnwick::MiniMenu menu(host, TextFieldCardFont(), {}, 1);
    const tarnwick::MiniMenuTarget none;
    tarnwick::MiniMenuTarget guard;
    guard.text = "<col=ffff00>Guard<col=40ff00>  (level-12)";
    tarnwick::MiniMenuTarget coins;
    coins.text = "<col=ff9040>Coins";
    // Leaves the Cancel row, which with the four entries added below makes five.
    menu.resetToCancel();
    (void)menu.add("Examine", guard, 1003, false, 0, 0, 0, 0);
    (void)menu.add("Walk here", none, 23, false, 0, 0, 0, 0);
    (void)menu.add("Take", coins, 20, false, 0, 0, 0, 0);
    (void)menu.add("Attack", guard, 10, false, 0, 0, 0, 0);
    // Sorting comes after the last add and before layout, so the rows are placed in their final
    // order.
    menu.sort();
    toolkit.ResetClip();
    toolkit.FillRect(0, 0, MenuCardWidth, MenuCardHeight, 0x305070);
    menu.layout(60, 20);
    menu.setOpen(true);
    // The pointer is taken from the laid-out menu: 4 pixels below the top of row index 2, the
    // third row. It follows the menu if the layout changes.
    menu.draw(toolkit, menu.x() + 10, menu.rowTop(2) + 4);
}

std::vector<std::uint32_t> MenuCardPixels() {
    RecordingPixToolkit toolkit(MenuCardWidth, MenuCardHeight);
    DrawMenuCard(toolkit);
    const auto& raster = toolkit.Raster();
    return std::vector<std::uint32_t>(raster.begin(), raster.end());
}

std::vector<std::uint8_t> MenuCardPng() {
    return ArgbPng(MenuCardWidth, MenuCardHeight, MenuCardPixels());
}

}  // namespace mrth::test
