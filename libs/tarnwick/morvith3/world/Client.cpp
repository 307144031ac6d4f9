// The game client: construction and canvas fitting.
#include "tarnwick/morvith3/world/Client.h"

#include <algorithm>
#include <limits>

#include "platform/AppContext.h"
#include "tarnwick/morvith3/cache/Archive.h"
#include "tarnwick/morvith3/cache/DornArchiveAdapter.h"
#include "tarnwick/morvith3/cache/DornClient.h"
#include "tarnwick/morvith3/cache/GroupPreloadSource.h"
#include "tarnwick/morvith3/net/HuffmanCodec.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "web/ClientPreferences.h"
#include "web/ErrorReporter.h"
#include "web/GamePreferences.h"
#include "web/PersistentClientVars.h"
#include "web/TotpTrustStore.h"
#include "web/WebConfigLoader.h"
#include "web/WindowPlacementHandOver.h"

namespace mrth::tarnwick {

Client::Client() : Client(ErrorReporter::Instance()) {}

Client::Client(ErrorReporter& reporter)
    : m_reporter(reporter),
      m_placementHandOver(std::make_unique<WindowPlacementHandOver>()),
      m_language(&languageRecord(0)),
      m_loadingSubsystems(std::make_unique<LoadingSubsystems>()) {}

// The cache client shuts itself down as it goes, after the archive adapter.
Client::~Client() {
    // The preload sources read through the adapter.
    for (auto& source : m_preloadSources) source.reset();
    if (m_archiveAdapter) m_archiveAdapter->stopStore();
    m_archiveAdapter.reset();
}

std::int32_t Client::readDecimal(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t')) ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
        negative = text[position] == '-';
        ++position;
    }
    constexpr std::int64_t Limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        value = std::min<std::int64_t>(value * 10 + (text[position] - '0'), Limit);
        ++position;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, Limit - 1));
}

void Client::setWindowSize(std::int32_t width, std::int32_t height) {
    m_windowWidth = width;
    m_windowHeight = height;
}

void Client::setContentSize(std::int32_t width, std::int32_t height) {
    m_contentWidth = width;
    m_contentHeight = height;
}

void Client::setFrameSize(std::int32_t width, std::int32_t height) {
    m_frameWidth = width;
    m_frameHeight = height;
    fitCanvas();
}

void Client::fitCanvas() {
    const std::int32_t viewWidth = std::max({m_windowWidth, m_frameWidth, 1});
    const std::int32_t viewHeight = std::max({m_windowHeight, m_frameHeight, 1});
    // 64 bits: sizes reach 2^31 - 1, so their products overflow 32 bits.
    std::int64_t displayedWidth = m_contentWidth;
    std::int64_t displayedHeight = m_contentHeight;
    if (m_contentWidth > viewWidth) {
        displayedWidth = viewWidth;
        displayedHeight = std::int64_t{m_contentHeight} * viewWidth / m_contentWidth;
    }
    if (displayedHeight > viewHeight && m_contentHeight > 0) {
        displayedHeight = viewHeight;
        displayedWidth = std::int64_t{m_contentWidth} * viewHeight / m_contentHeight;
    }
    // Both now lie between 0 and the content size.
    m_canvasLayout.setDisplayedSize(static_cast<std::int32_t>(displayedWidth),
                                    static_cast<std::int32_t>(displayedHeight));
    m_canvasLayout.setCanvasSize(m_frameWidth, m_frameHeight);
    m_canvasLayout.setViewSize(viewWidth, viewHeight);
    m_canvasLayout.setHorizontalOffset(static_cast<std::int32_t>((viewWidth - displayedWidth) / 2));
    m_frameResized = true;
    m_rendererResizePending = true;
    m_frameLayoutChanged = setViewportInsets(0, 0, 0, 0);
}

bool Client::setViewportInsets(std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom) {
    if (left < 0 || top < 0 || right < 0 || bottom < 0) return false;
    const std::array<std::int32_t, 4> insets{left, top, right, bottom};
    if (insets == m_viewportInsets) return false;
    m_viewportInsets = insets;
    return true;
}

}  // namespace mrth::tarnwick
