/*
 * Carries a web message from its address to a displayable layout. start requests the document, or
 * setJson supplies it directly; both clear the old content and end in interpretJson, start by way
 * of update once the download is done. While images load, update checks their requests until all
 * have ended. poll wraps update and reports each final state once, and the endpoint methods then
 * turn the parsed parameters into a link or integers for a click.
 */
#include "web/WebMessage.h"

#include <algorithm>

namespace mrth::tarnwick {

bool WebMessage::start(std::string_view address, const TextTemplate* textTemplate) {
    if (address.empty() || textTemplate == nullptr) return false;
    std::string expanded;
    if (!textTemplate->expand(address, expanded) || expanded.empty()) return false;
    // Members change only from here on, so a refused start leaves the previous message and its
    // download as they were.
    m_sourceUrl = std::move(expanded);
    m_template = textTemplate;
    m_request = std::make_unique<HttpRequest>();
    m_request->m_maxBodyBytes = HttpBodyLimits::WebMessageBytes;
    m_request->Get(m_sourceUrl);
    reset();
    m_state = Loading;
    return true;
}

bool WebMessage::setJson(std::string_view text) {
    m_request.reset();
    reset();
    interpretJson(text);
    return m_state > Loading;
}

void WebMessage::reset() {
    m_endpoint.clear();
    m_endpointParams.clear();
    m_images.clear();  // each request waits for its transfer as it goes
    m_labels.clear();
    m_meta.clear();
    m_clickBounds = DefaultWebMessagePlacement;
}

void WebMessage::update() {
    switch (m_state) {
        case Loading: {
            if (m_request == nullptr) {
                m_state = DownloadFailed;
                return;
            }
            const HttpRequest::State requestState = m_request->CurrentState();
            if (requestState == HttpRequest::Done) {
                const std::vector<std::uint8_t>& body = m_request->m_body;
                // The text is copied out because the body goes away with the request, which is
                // dropped before the text is interpreted.
                const std::string text(body.begin(), body.end());
                m_request.reset();
                interpretJson(text);
            } else if (requestState == HttpRequest::Failed) {
                m_request.reset();
                m_state = DownloadFailed;
            }
            return;
        }
        case LoadingImages:
            updateImages();
            return;
        default:
            return;
    }
}

void WebMessage::updateImages() {
    bool anyDone = false;
    for (const WebMessageImage& image : m_images) {
        if (image.m_request == nullptr) continue;
        const HttpRequest::State requestState = image.m_request->CurrentState();
        if (requestState == HttpRequest::Done) {
            anyDone = true;
        } else if (requestState != HttpRequest::Failed) {
            return;
        }
    }
    // One finished image is enough: one done and one failed give Ready. With no image done, even
    // because none has a request, the result is ImagesFailed.
    m_state = anyDone ? Ready : ImagesFailed;
}

bool WebMessage::poll() {
    update();
    const bool changed = m_state != m_lastReportedState && m_state > LoadingImages;
    // Lower states are recorded too, so a message that was Ready, was polled while loading again
    // and becomes Ready once more is reported a second time.
    m_lastReportedState = m_state;
    return changed;
}

std::string WebMessage::buildEndpointUrl() const {
    std::string url = m_endpoint;
    for (const auto& [name, value] : m_endpointParams) {
        const std::string marker = "%" + name + "%";
        // The search restarts at the front for each parameter, so a repeated name fills the next
        // marker left: "x=%a%&y=%a%" with a = 1 and a = 2 gives "x=1&y=2".
        const std::size_t at = url.find(marker);
        if (at == std::string::npos) continue;
        const std::string text = std::holds_alternative<std::int32_t>(value)
                                     ? std::to_string(std::get<std::int32_t>(value))
                                     : std::get<std::string>(value);
        url.replace(at, marker.size(), text);
    }
    return url;
}

bool WebMessage::collectEndpointInts() {
    m_endpointInts = {};
    std::size_t count = 0;
    for (const auto& [name, value] : m_endpointParams) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            // A fourth integer is refused, while the three already stored stay. A string "user_id"
            // takes no slot, so the integers after it move up.
            if (count == m_endpointInts.size()) return false;
            m_endpointInts[count++] = *number;
        } else if (name != "user_id") {
            return false;
        }
    }
    return true;
}

std::int32_t WebMessage::endpointInt(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(m_endpointInts.size())) return 0;
    return m_endpointInts[static_cast<std::size_t>(index)];
}

std::int32_t WebMessage::endpointId() const {
    const auto found = m_endpointIds.find(m_endpoint);
    return found == m_endpointIds.end() ? -1 : found->second;
}

}  // namespace mrth::tarnwick
