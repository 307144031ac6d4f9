// Hostile JSON through a web message: the document's interpretation, the
// state machine, the endpoint's parameters and the images it lists. Image
// downloads are recorded, never fetched: each "src" ends at once, as a PNG
// body made of its own text when its length is even, else as a failure.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "web/HttpRequest.h"
#include "web/WebImage.h"
#include "web/WebMessage.h"

namespace {

using namespace mrth::tarnwick;

std::unique_ptr<HttpRequest> RecordedFetch(const std::string& address) {
    auto request = std::make_unique<HttpRequest>();
    request->m_url = address;
    if (address.size() % 2 == 0) {
        request->m_contentType = "image/png";
        request->m_body.assign(address.begin(), address.end());
        request->m_state.store(HttpRequest::Done);
    } else {
        request->m_state.store(HttpRequest::Failed);
    }
    return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    WebMessage message;
    message.setImageFetcher(&RecordedFetch);
    message.setScriptNumber(1, 7);
    message.setEndpointId("https://example.test/%id%", 3);
    (void)message.setJson(text);
    for (int i = 0; i < 3; ++i) (void)message.poll();
    (void)message.buildEndpointUrl();
    if (message.collectEndpointInts()) {
        for (std::int32_t index = -1; index <= 3; ++index) (void)message.endpointInt(index);
    }
    (void)message.endpointId();
    for (WebMessageImage& image : message.images()) {
        if (image.m_request == nullptr) continue;
        WebImage picture(std::move(image.m_request));
        (void)picture.poll();
    }
    return 0;
}
