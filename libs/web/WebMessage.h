#pragma once
// A web message: a small layout of images and text labels that the web
// services describe in a JSON document, shown by an interface component.
// The component owns at most one, polls it every tick and builds its display
// when poll reports state 2. A click opens buildEndpointUrl in the browser
// or sends the endpoint integers to the game server (WebMessageClick).
//
// Logic thread only; the downloads run on the worker pool and hand over
// through their request states.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "web/HttpRequest.h"
#include "web/TextTemplate.h"

namespace mrth::tarnwick {

// x, y, width, height.
using WebMessagePlacement = std::array<float, 4>;
inline constexpr WebMessagePlacement DefaultWebMessagePlacement{0.0f, 0.0f, 1.0f, 1.0f};

// An endpoint parameter or "meta" value.
using WebMessageValue = std::variant<std::int32_t, std::string>;

struct WebMessageImage {
    std::unique_ptr<HttpRequest> m_request;  // the image download
    WebMessagePlacement m_placement = DefaultWebMessagePlacement;
};

struct WebMessageLabel {
    enum Alignment : std::int32_t { Start = 0, Centre = 1, End = 2 };
    std::string m_text;  // UTF-8
    WebMessagePlacement m_placement = DefaultWebMessagePlacement;
    std::int32_t m_alignX = Start;
    std::int32_t m_alignY = Start;
    std::int32_t m_font = 0;
};

class WebMessage {
public:
    enum State : std::int32_t {
        New = -1,
        Loading = 0,  // the document
        LoadingImages = 1,
        Ready = 2,
        DownloadFailed = 3,
        ImagesFailed = 4,  // every image failed
        Invalid = 5,       // bad JSON, "message" not an object, or no endpoint
    };

    // Starts the download of an image's "src" address. The default makes a
    // request and starts it on the worker pool; tests and the fuzzer record.
    using ImageFetcher = std::function<std::unique_ptr<HttpRequest>(const std::string& address)>;

    WebMessage() = default;
    WebMessage(const WebMessage&) = delete;
    WebMessage& operator=(const WebMessage&) = delete;

    // Expands address with textTemplate and starts downloading the document,
    // resetting the message (state 0). False, with nothing started, when the
    // address is empty, there is no template, or the expansion fails or is
    // empty: the owner then drops the message. textTemplate must outlive it.
    [[nodiscard]] bool start(std::string_view address, const TextTemplate* textTemplate);
    // Reads a document given directly, dropping any download; true when the
    // state is then above 0, which every document gives (1, 2 or 5).
    bool setJson(std::string_view text);

    // Advances the state machine.
    void update();
    // update, then true exactly when the state differs from the one the last
    // poll saw and is above 1 (ready or failed).
    [[nodiscard]] bool poll();

    // Replaces how image downloads start (null: the default).
    void setImageFetcher(ImageFetcher fetcher) { m_imageFetcher = std::move(fetcher); }
    void setScriptNumber(std::int32_t key, std::int32_t value) { m_scriptNumbers[key] = value; }
    void setEndpointId(const std::string& address, std::int32_t id) { m_endpointIds[address] = id; }

    // The endpoint with each parameter put at the first "%name%" still left:
    // integers in decimal, strings as they stand.
    std::string buildEndpointUrl() const;
    // Fills the three endpoint integers from the integer parameters in order.
    // False when there are more than three, or a string parameter other than
    // "user_id".
    [[nodiscard]] bool collectEndpointInts();
    // Index 0 to 2; 0 for any other index.
    std::int32_t endpointInt(std::int32_t index) const;
    // The id set for the endpoint template with setEndpointId, or -1.
    std::int32_t endpointId() const;

    State state() const { return m_state; }
    const std::string& sourceUrl() const { return m_sourceUrl; }
    const std::string& endpoint() const { return m_endpoint; }
    const std::vector<std::pair<std::string, WebMessageValue>>& endpointParams() const {
        return m_endpointParams;
    }
    const WebMessagePlacement& clickBounds() const { return m_clickBounds; }
    // The component takes the finished image requests from here (WebImage).
    std::vector<WebMessageImage>& images() { return m_images; }
    const std::vector<WebMessageImage>& images() const { return m_images; }
    const std::vector<WebMessageLabel>& labels() const { return m_labels; }
    const std::unordered_map<std::string, WebMessageValue>& meta() const { return m_meta; }
    const std::unordered_map<std::int32_t, std::int32_t>& scriptNumbers() const {
        return m_scriptNumbers;
    }
    const std::unordered_map<std::string, std::int32_t>& endpointIds() const {
        return m_endpointIds;
    }

private:
    void reset();
    void interpretJson(std::string_view text);  // WebMessage_Json.cpp
    void updateImages();

    State m_state = New;
    std::string m_sourceUrl;
    const TextTemplate* m_template = nullptr;
    std::unique_ptr<HttpRequest> m_request;
    ImageFetcher m_imageFetcher;
    std::string m_endpoint;
    std::vector<std::pair<std::string, WebMessageValue>> m_endpointParams;
    WebMessagePlacement m_clickBounds = DefaultWebMessagePlacement;
    std::vector<WebMessageImage> m_images;
    std::vector<WebMessageLabel> m_labels;
    std::unordered_map<std::string, WebMessageValue> m_meta;
    State m_lastReportedState = New;
    std::unordered_map<std::int32_t, std::int32_t> m_scriptNumbers;
    std::unordered_map<std::string, std::int32_t> m_endpointIds;
    std::array<std::int32_t, 3> m_endpointInts{};
};

}  // namespace mrth::tarnwick
