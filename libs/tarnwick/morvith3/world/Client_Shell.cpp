// The game client under the shell's loop: the stand-in for the game's own
// start-up, tick and drawing, which grow here; the hand-overs to and from
// the application.
#include <algorithm>
#include <utility>

#include "platform/AppContext.h"
#include "tarnwick/morvith3/cache/DornArchiveAdapter.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/scene/FramePresenter.h"
#include "tarnwick/morvith3/world/Client.h"
#include "web/ClientPreferences.h"
#include "web/WindowPlacementHandOver.h"

namespace mrth::tarnwick {

void Client::init(WindowInput&) {}

void Client::tick() {
    m_tickCount.fetch_add(1, std::memory_order_acq_rel);
    if (m_clientPreferences) m_placementHandOver->deliver(m_clientPreferences->windowSavedPosition());
}

void Client::draw(bool, float) {
    FramePresenter& presenter = FramePresenter::getInstance();
    SoftwareFrame& frame = presenter.backFrame();
    std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
    frame.frameNumber = m_drawCount.fetch_add(1, std::memory_order_acq_rel) + 1;
    (void)presenter.endFrame();
}

void Client::stop() {}

void Client::checkFrameSize() {
    if (!resizePending()) return;
    setResizePending(false);
    fitCanvas();
}

std::shared_ptr<AppContext> Client::getAppContext() {
    if (!m_appContext) m_appContext = std::make_shared<AppContext>(m_steamSlot ? *m_steamSlot : m_noSteam);
    return m_appContext;
}

void Client::shutdown() {
    // The logic thread is gone: the cache stops here, the archive adapter
    // before the cache client it reads, while the worker pool still runs.
    if (m_archiveAdapter) m_archiveAdapter->stopStore();
    m_archiveAdapter.reset();
    m_dornClient.reset();
}

void Client::storeWindowPlacement(std::vector<std::uint8_t> record) {
    m_placementHandOver->post(std::move(record));
}

}  // namespace mrth::tarnwick
