// The title area's place on the canvas.

#include "tarnwick/morvith3/login/TitleLoadingScreen.h"
#include "tarnwick/morvith3/pix/context/SoftwareRenderContext.h"
#include "tarnwick/morvith3/world/Client.h"

namespace mrth::tarnwick {

// Places the title area by the render context's viewport, scale and canvas width when there is a
// context, and otherwise by the client's own viewport and width at scale 1.0.
void Client::updateTitleLeft() {
    if (m_renderContext) {
        const CanvasViewport& viewport = m_renderContext->Viewport();
        m_titleLeft = TitleLoadingScreen::titleLeft(viewport.GameViewRect(), viewport.Scale(),
                                                    viewport.CanvasWidth());
        return;
    }
    m_titleLeft = TitleLoadingScreen::titleLeft(m_viewport, 1.0, m_viewWidth);
}

}  // namespace mrth::tarnwick
