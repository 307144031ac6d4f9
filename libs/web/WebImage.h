#pragma once
// A downloaded PNG turned into a sprite, for interface components (web
// message images among them). Logic thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/morvith3/pix/Sprite.h"
#include "web/HttpRequest.h"

namespace mrth::tarnwick {

class WebImage {
public:
    enum Status : std::int32_t { None = 0, Loading = 1, Ready = 2 };
    // Larger answers are refused while they arrive: a sprite that big is
    // never an interface image, and the body would sit in memory whole.
    static constexpr std::uint64_t MaxPngBytes = HttpBodyLimits::WebImageBytes;

    // A running download of address with the PNG size cap; null for an
    // empty address.
    static std::unique_ptr<HttpRequest> startDownload(const std::string& address);

    // Starts downloading address; an empty address gives None.
    explicit WebImage(const std::string& address);
    // Takes a request that may already have ended (a web message's image)
    // and, when it has, the sprite at once.
    explicit WebImage(std::unique_ptr<HttpRequest> request);
    WebImage(const WebImage&) = delete;
    WebImage& operator=(const WebImage&) = delete;

    // Ready once an answer of type "image/png" decoded; None after any other
    // end (failure, another type, a PNG that does not decode); Loading while
    // the download runs. The request is let go after None or Ready.
    Status poll();

    const std::shared_ptr<Sprite>& sprite() const { return m_sprite; }

private:
    std::unique_ptr<HttpRequest> m_request;
    std::shared_ptr<Sprite> m_sprite;
};

}  // namespace mrth::tarnwick
