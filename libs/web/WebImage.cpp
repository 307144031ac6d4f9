/*
 * Turns a PNG download into a sprite. Either constructor leaves a request, possibly null, in
 * m_request; poll watches it and decodes the body once it is done. From then on m_sprite alone
 * decides the answer.
 */
#include "web/WebImage.h"

#include <algorithm>
#include <span>
#include <utility>

#include "tarnwick/morvith3/pix/PngSprite.h"

namespace mrth::tarnwick {

std::unique_ptr<HttpRequest> WebImage::startDownload(const std::string& address) {
    if (address.empty()) return nullptr;
    auto request = std::make_unique<HttpRequest>();
    request->m_maxBodyBytes = MaxPngBytes;
    request->Get(address);
    return request;
}

WebImage::WebImage(const std::string& address) : m_request(startDownload(address)) {}

WebImage::WebImage(std::unique_ptr<HttpRequest> request) : m_request(std::move(request)) {
    // A request that has already ended is decoded here; one still running is left to later polls.
    static_cast<void>(poll());
}

WebImage::Status WebImage::poll() {
    if (m_sprite != nullptr) return Ready;
    if (m_request == nullptr) return None;
    const HttpRequest::State state = m_request->CurrentState();
    if (state == HttpRequest::Running) return Loading;
    if (state == HttpRequest::Done && m_request->m_contentType == "image/png") {
        const std::vector<std::uint8_t>& body = m_request->m_body;
        // The request's trailing zero bytes are not part of the file.
        const std::size_t fileBytes =
            body.size() - std::min<std::uint64_t>(m_request->m_trailingZeroBytes, body.size());
        m_sprite = decodePngSprite(std::span<const std::uint8_t>(body.data(), fileBytes),
                                   PngSource::WebImage);
    }
    // Any state but Running gets here, so a failed or undecodable download also gives up its
    // request and later polls answer None.
    m_request.reset();
    return m_sprite != nullptr ? Ready : None;
}

}  // namespace mrth::tarnwick
