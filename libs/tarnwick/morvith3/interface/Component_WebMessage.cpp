// A type-11 component's web message: polled each tick; when it is ready its
// images and labels become the component's children.
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/ComponentGraphics.h"
#include "web/WebImage.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick {

namespace {

// The float product truncated toward zero. Fractions come from the web
// document: a product outside the int range is clamped and NaN is 0, where
// the plain conversion would be undefined.
std::int32_t scaled(std::int32_t size, float fraction) {
    const float product = static_cast<float>(size) * fraction;
    if (std::isnan(product)) return 0;
    if (product >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (product <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(product);
}

}  // namespace

bool Component::startWebMessage(std::string_view address, const TextTemplate* textTemplate) {
    webMessage = std::make_unique<WebMessage>();
    if (!webMessage->start(address, textTemplate)) {
        webMessage.reset();
        return false;
    }
    return true;
}

bool Component::setWebMessageJson(std::string_view json) {
    webMessage = std::make_unique<WebMessage>();
    if (!webMessage->setJson(json)) {
        webMessage.reset();
        return false;
    }
    return true;
}

bool Component::updateWebMessage() {
    if (!webMessage || !webMessage->poll()) return false;
    if (webMessage->state() == WebMessage::Ready) buildWebMessageChildren();
    return true;
}

ComponentHandle Component::createWebMessageChild(std::int32_t type, const Component& parent,
                                                 std::int32_t index,
                                                 const std::array<float, 4>& placement) {
    auto child = std::make_shared<Component>(parent.id);
    child->type = type;
    child->parentId = parent.id;
    child->childIndex = index;
    child->newFormat = true;
    child->rawX = scaled(parent.width, placement[0]);
    child->rawY = scaled(parent.height, placement[1]);
    child->rawWidth = scaled(parent.width, placement[2]);
    child->rawHeight = scaled(parent.height, placement[3]);
    return child;
}

void Component::buildWebMessageChildren() {
    if (!webMessage) return;
    noClickThrough = true;
    std::vector<WebMessageImage>& images = webMessage->images();
    const std::vector<WebMessageLabel>& labels = webMessage->labels();
    children.clear();
    children.reserve(images.size() + labels.size());
    std::int32_t index = 0;
    for (WebMessageImage& image : images) {
        ComponentHandle child =
            createWebMessageChild(TypeSprite, *this, index++, image.m_placement);
        if (image.m_request) {
            child->spriteUrl = image.m_request->m_url;
            // The message downloaded it: the child finds it under its URL.
            webImageCache().put(child->spriteUrl,
                                std::make_shared<WebImage>(std::move(image.m_request)));
        }
        children.push_back(std::move(child));
    }
    for (const WebMessageLabel& label : labels) {
        ComponentHandle child = createWebMessageChild(TypeText, *this, index++, label.m_placement);
        child->text = label.m_text;
        child->fontId = label.m_font;
        child->textXAlign = label.m_alignX;
        child->textYAlign = label.m_alignY;
        children.push_back(std::move(child));
    }
}

bool Component::isInsideWebMessageClickBounds(std::int32_t x, std::int32_t y) const {
    if (!webMessage) return false;
    const WebMessagePlacement& bounds = webMessage->clickBounds();
    const std::int32_t left = scaled(width, bounds[0]);
    const std::int32_t top = scaled(height, bounds[1]);
    // The far edges in 64 bits: fractions from a message may be anything.
    const std::int64_t right = std::int64_t{left} + scaled(width, bounds[2]);
    const std::int64_t bottom = std::int64_t{top} + scaled(height, bounds[3]);
    return x >= left && y >= top && x < right && y < bottom;
}

}  // namespace mrth::tarnwick
