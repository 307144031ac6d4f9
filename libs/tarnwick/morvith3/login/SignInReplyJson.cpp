#include "tarnwick/morvith3/login/SignInReplyJson.h"

#include <exception>
#include <memory>
#include <string>

#include "core/Cp1252.h"

namespace mrth::tarnwick {

namespace {
constexpr std::size_t MaxReplyBytes = 64 * 1024;
}  // namespace

bool ParseSignInReply(std::string_view body, Json::Value& root) {
    if (body.size() > MaxReplyBytes) return false;
    std::string utf8;
    Cp1252ToUtf8(body, utf8);
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 64;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // The reader throws past its nesting limit: that body is as broken as any other.
    try {
        if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors)) return false;
    } catch (const std::exception&) {
        return false;
    }
    return root.isObject();
}

}  // namespace mrth::tarnwick
