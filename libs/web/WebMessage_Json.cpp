// Reading a web message document. Members of unexpected kinds are skipped or
// count as 0; nothing in the document stops the reading.

#include <json/json.h>

#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "web/WebImage.h"
#include "web/WebMessage.h"

namespace mrth::tarnwick {
namespace {

// JsonCpp's default reader settings. It throws past its nesting limit; that
// document is as invalid as any other.
bool ParseJson(std::string_view text, Json::Value& root) {
    const Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    } catch (const std::exception&) {
        return false;
    }
}

// Numbers and booleans as a 32-bit integer: reals truncated, values outside
// the range held at its ends (JsonCpp's own conversion would throw).
std::int32_t ToInt32(const Json::Value& value) {
    if (value.isBool()) return value.asBool() ? 1 : 0;
    if (value.isInt()) return value.asInt();
    const double number = value.asDouble();
    if (number >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (number <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(std::trunc(number));
}

// Integer (numbers, booleans) or string; false for other kinds.
bool ReadValue(const Json::Value& value, WebMessageValue& out) {
    if (value.isNumeric() || value.isBool()) {
        out = ToInt32(value);
        return true;
    }
    if (value.isString()) {
        out = value.asString();
        return true;
    }
    return false;
}

// At least four numbers; anything else leaves out as it is.
void ReadPlacement(const Json::Value& value, WebMessagePlacement& out) {
    if (!value.isArray() || value.size() < out.size()) return;
    for (Json::ArrayIndex i = 0; i < out.size(); ++i) {
        if (!value[i].isNumeric()) return;
    }
    for (Json::ArrayIndex i = 0; i < out.size(); ++i) out[i] = value[i].asFloat();
}

std::int32_t ReadAlignment(const Json::Value& value) {
    if (!value.isString()) return WebMessageLabel::Start;
    const std::string text = value.asString();
    if (text == "centre") return WebMessageLabel::Centre;
    if (text == "right" || text == "bottom") return WebMessageLabel::End;
    return WebMessageLabel::Start;
}

// Items of an array or the member values of an object; nothing otherwise.
bool IsItemList(const Json::Value& value) {
    return value.isArray() || value.isObject();
}

}  // namespace

void WebMessage::interpretJson(std::string_view text) {
    Json::Value parsed;
    const Json::Value& root = parsed;  // const: lookups never add members
    if (!ParseJson(text, parsed) || !root.isObject() || !root["message"].isObject()) {
        m_state = Invalid;
        return;
    }
    const Json::Value& message = root["message"];
    m_state = Ready;

    const Json::Value& images = message["images"];
    if (IsItemList(images)) {
        for (const Json::Value& item : images) {
            if (!item.isObject() || !item["src"].isString()) continue;
            WebMessageImage& image = m_images.emplace_back();
            if (m_imageFetcher) {
                image.m_request = m_imageFetcher(item["src"].asString());
            } else {
                image.m_request = WebImage::startDownload(item["src"].asString());
            }
            ReadPlacement(item["placement"], image.m_placement);
        }
        if (!m_images.empty()) m_state = LoadingImages;
    }

    const Json::Value& labels = message["labels"];
    if (IsItemList(labels)) {
        for (const Json::Value& item : labels) {
            if (!item.isObject() || !item["text"].isString()) continue;
            WebMessageLabel& label = m_labels.emplace_back();
            label.m_text = item["text"].asString();
            label.m_alignX = ReadAlignment(item["align_x"]);
            label.m_alignY = ReadAlignment(item["align_y"]);
            const Json::Value& font = item["font"];
            label.m_font = font.isNumeric() ? ToInt32(font) : 0;
            ReadPlacement(item["placement"], label.m_placement);
        }
    }

    const Json::Value& behaviour = message["behaviour"];
    if (behaviour.isObject()) {
        for (auto member = behaviour.begin(); member != behaviour.end(); ++member) {
            const std::string name = member.name();
            if (name == "clickbounds") {
                ReadPlacement(*member, m_clickBounds);
            } else if (name == "endpoint") {
                if (member->isString()) m_endpoint = member->asString();
            } else {
                WebMessageValue value;
                if (ReadValue(*member, value))
                    m_endpointParams.emplace_back(name, std::move(value));
            }
        }
    }

    const Json::Value& meta = message["meta"];
    if (meta.isObject()) {
        for (auto member = meta.begin(); member != meta.end(); ++member) {
            WebMessageValue value;
            if (ReadValue(*member, value)) m_meta[member.name()] = std::move(value);
        }
    }

    // Invalid even while its images load.
    if (m_endpoint.empty()) m_state = Invalid;
}

}  // namespace mrth::tarnwick
