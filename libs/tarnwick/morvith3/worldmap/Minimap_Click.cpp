// A click on the minimap walks the local player to the tile under the
// pointer on the turned map (client packet 37, then the client's walk
// destination); the wheel over it zooms.
#include <algorithm>
#include <array>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "tarnwick/morvith3/net/ClientPacketSender.h"
#include "tarnwick/morvith3/scene/TrigTables.h"
#include "tarnwick/morvith3/worldmap/Minimap.h"

namespace mrth::tarnwick {
namespace {

// Pointer gestures that are a click.
constexpr std::int32_t ClickGesture = 2;
constexpr std::int32_t ReleasedClickGesture = 3;
// The bytes packet 37 carries between its fields, as the server checks them.
constexpr std::array<std::uint8_t, ClientPacketSender::MinimapCheckBytes> WalkCheckBytes{
    57, 0, 0, 89, 63};

// State 3 blacks out the compass but not the map, so clicks still count; 2 and 5 black out the
// map, and 1 and 4 draw it without taking clicks.
bool TakesClicks(std::int32_t state) {
    return state == 0 || state == 3;
}

}  // namespace

// Turns the pointer's offset from the component's centre back through the yaw into a region tile,
// the inverse of rotateOffset. Hover and wheel are handled afterwards, whether or not a walk
// began; in a state that takes no clicks they are skipped too.
void Minimap::handleClick(const Component& component, std::int32_t x, std::int32_t y,
                          bool pointerOver) {
    if (!TakesClicks(m_state)) return;
    const std::int32_t gesture = m_host.gestureState();
    bool ready = true;
    // A null mask also stands for no click to act on.
    const std::shared_ptr<const SpriteMask> mask =
        (gesture == ClickGesture || gesture == ReleasedClickGesture) && !m_host.menuOpen()
            ? component.getSpriteMask(false, ready)
            : nullptr;
    const MinimapView view = m_host.view();
    if (mask && view.hasLocalPlayer) {
        const std::int32_t row = m_host.pointerY() - y;
        const std::int32_t column = m_host.pointerX() - x;
        const auto rows = static_cast<std::int32_t>(std::min(mask->starts.size(), mask->lengths.size()));
        // Both ends of the row's span are taken.
        if (row >= 0 && row < rows && column >= mask->starts[static_cast<std::size_t>(row)] &&
            column <= mask->starts[static_cast<std::size_t>(row)] +
                          mask->lengths[static_cast<std::size_t>(row)]) {
            // Rows grow downwards, so dy is positive to the south of the centre at yaw 0.
            const std::int32_t dx = column - mask->width / 2;
            const std::int32_t dy = row - mask->height / 2;
            const std::int32_t angle = view.yaw & TrigAngleMask;
            const std::int64_t sine = TrigTables::Instance().sine()[angle];
            const std::int64_t cosine = TrigTables::Instance().cosine()[angle];
            // The sines are scaled by 65536; shifting by 11 instead of 16 keeps five fraction
            // bits, so u and v count 1/32 pixels.
            const auto u = static_cast<std::int32_t>((sine * dy + cosine * dx) >> 11);
            const auto v = static_cast<std::int32_t>((cosine * dy - sine * dx) >> 11);
            const float s = static_cast<float>(m_scale);
            // At scale 4 and yaw 0, a click 8 pixels right gives u = 256 and fineX = -256;
            // subtracting it below lands two tiles east.
            const auto fineX =
                static_cast<std::int32_t>((static_cast<float>(u) / s) * -4.0f);
            const auto fineY = static_cast<std::int32_t>(static_cast<float>(v) * (4.0f / s));
            const std::int32_t tileX = (view.fineX - fineX) >> 7;
            const std::int32_t tileY = (view.fineY - fineY) >> 7;
            const std::int32_t runMode =
                !m_host.keyHeld(RunKey) ? 0 : (m_host.keyHeld(ShiftKey) ? 2 : 1);
            (void)m_host.packetSender().minimapClick(tileX + view.baseX, tileY + view.baseY,
                                                     runMode, dx, dy, view.yaw, view.fineX,
                                                     view.fineY, WalkCheckBytes);
            // The packet carries world tiles, the destination region tiles without the base.
            m_host.setDestination(tileX, tileY);
            // This replaces the click gesture, so a later call that reads it back starts no second
            // walk.
            m_host.setGestureState(WalkClickGesture);
        }
    }
    if (!pointerOver) {
        m_host.setHoveredMinimap(nullptr);
        return;
    }
    m_host.setHoveredMinimap(&component);
    const std::int32_t wheel = m_host.wheelDelta();
    if (m_wheelZoom && wheel != 0)
        setZoom(m_host.scene(), m_scale + (wheel < 0 ? 1 : -1), view.level);
}

}  // namespace mrth::tarnwick
