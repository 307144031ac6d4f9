/*
 * Answers the overlay pass's questions about attached components by looking them up in the
 * client's tile slot grid on each call, so nothing is cached here. Sizing and drawing borrow the
 * client's own component layout and drawing. Both write into the attached root component: its size
 * when measured, its position when drawn.
 */
#include "tarnwick/morvith3/world/GridAttachedInterfaces.h"

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

bool GridAttachedInterfaces::isLive(std::int32_t id) const {
    return m_client.tileSlotGrid().slots().isLive(id);
}

std::int32_t GridAttachedInterfaces::anchorMode(std::int32_t id) const {
    const ComponentHandle& root = m_client.tileSlotGrid().slots().root(id);
    // A slot without a root falls back to the centre anchor.
    return root ? root->overlayStage : AnchorCentre;
}

void GridAttachedInterfaces::computeSize(std::int32_t id, std::int32_t viewWidth,
                                         std::int32_t viewHeight, std::int32_t& width,
                                         std::int32_t& height) const {
    // Set first so that a slot without a root reports 0 by 0.
    width = 0;
    height = 0;
    const ComponentHandle& root = m_client.tileSlotGrid().slots().root(id);
    if (!root) return;
    // The size is stored in the root itself and read back from there, so this const method still
    // changes the component.
    m_client.computeComponentSize(root, viewWidth, viewHeight, false, false);
    width = root->width;
    height = root->height;
}

void GridAttachedInterfaces::draw(std::int32_t id, std::int32_t x, std::int32_t y,
                                  const ViewRect& view, ViewOverlayContext* /*context*/) {
    const SlotTable& slots = m_client.tileSlotGrid().slots();
    const ComponentHandle& root = slots.root(id);
    if (!root) return;
    // The root takes its view-relative place before its children are laid out and the list is
    // drawn.
    root->x = x;
    root->y = y;
    const std::vector<ComponentHandle>& list = slots.components(id);
    m_client.layoutChildren(&list, *root, false);
    // (x, y) is in the view: the view's corner is the parent origin, as the
    // input walk offsets the trees by the game view's corner.
    m_client.drawComponents(list, -1, view.x, view.y, view.x + view.width, view.y + view.height,
                            view.x, view.y, -1);
}

bool GridAttachedInterfaces::tileHasAny(std::int32_t plane, std::int32_t x, std::int32_t y) const {
    return m_client.tileSlotGrid().hasAny(plane, x, y);
}

std::vector<std::int32_t> GridAttachedInterfaces::attachments(std::int32_t plane, std::int32_t x,
                                                              std::int32_t y,
                                                              std::int32_t layer) const {
    return m_client.tileSlotGrid().slotsOf(plane, x, y, layer);
}

}  // namespace mrth::tarnwick
