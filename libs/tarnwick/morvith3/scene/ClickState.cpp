/*
 * Keeps the click in one file-local record that static functions change. setClickPosition opens a
 * request and wipes the former tile, resolveClickedTile stores the answer, and endDraw closes only
 * the request, so hasClickedTile can still report a walk after the draw, until clearClickedTile.
 */
#include "tarnwick/morvith3/scene/ClickState.h"

namespace mrth::tarnwick {
namespace {

struct Click {
    bool requested = false;
    bool walk = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    TileRef clicked;
    TileRef hovered;
};

Click s_click;

}  // namespace

bool ClickState::setClickPosition(std::int32_t viewportX, std::int32_t viewportY, bool walk) {
    const bool resolved = hasClickedTile();
    // With a walk resolved to tile (5, 7), a plain click changes nothing, while a new walk click
    // starts over; both answer true.
    if (resolved && !walk) return resolved;
    s_click.requested = true;
    s_click.walk = walk;
    s_click.x = viewportX;
    s_click.y = viewportY;
    // An x of -1 means no tile yet; without this the previous tile would pass for the new answer.
    s_click.clicked.x = -1;
    s_click.clicked.y = -1;
    return resolved;
}

void ClickState::requestWalkClick() {
    s_click.walk = true;
}

bool ClickState::hasClickedTile() {
    return s_click.walk && s_click.clicked.x != -1;
}

void ClickState::clearClickedTile() {
    // Resetting x is enough for hasClickedTile; y and plane keep their old values.
    s_click.clicked.x = -1;
    s_click.walk = false;
}

bool ClickState::isClickRequested() {
    return s_click.requested;
}

std::int32_t ClickState::getClickX() {
    return s_click.x;
}

std::int32_t ClickState::getClickY() {
    return s_click.y;
}

void ClickState::resolveClickedTile(std::int32_t x, std::int32_t y, std::int32_t plane) {
    s_click.clicked = {x, y, plane};
}

void ClickState::endDraw() {
    s_click.requested = false;
}

TileRef ClickState::getClickedTile() {
    return s_click.clicked;
}

void ClickState::setHoveredTile(std::int32_t x, std::int32_t y, std::int32_t plane) {
    s_click.hovered = {x, y, plane};
}

TileRef ClickState::getHoveredTile() {
    return s_click.hovered;
}

}  // namespace mrth::tarnwick
