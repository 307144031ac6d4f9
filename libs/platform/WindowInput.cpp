/*
 * Passes a touch on to its listeners only after the tracker has accepted it; a refused touch
 * returns false unheard.
 */
#include "platform/WindowInput.h"

namespace mrth {

bool WindowInput::touchDown(std::uint32_t id, float x, float y) {
    if (!m_touches.TouchDown(id, x, y)) return false;
    return m_touchDown.Fire(id, x, y);
}

bool WindowInput::touchMove(std::uint32_t id, float x, float y) {
    if (!m_touches.TouchMove(id, x, y)) return false;
    return m_touchMove.Fire(id, x, y);
}

}  // namespace mrth
