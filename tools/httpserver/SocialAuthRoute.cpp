/*
 * Answers from one account's data and keeps no state between requests. The method is checked
 * first, then the body is parsed, then its fields are compared, and the first check to fail picks
 * the status.
 */
#include "httpserver/SocialAuthRoute.h"

#include <json/json.h>

#include <memory>

namespace mrth::test {
namespace {

constexpr const char* JsonType = "application/json";

HttpRoute Json(int status, const Json::Value& body) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    HttpRoute route = HttpRoute::Text(Json::writeString(writer, body), JsonType);
    route.status = status;
    return route;
}

bool Parse(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Arrays and plain values can parse too, but Matches looks members up by name, which JsonCpp
    // allows only on objects and null.
    return reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
}

bool Matches(const SocialAuthAccount& account, const Json::Value& root) {
    // On a const value a missing member reads as null, so absent fields simply fail the type
    // checks below. Each type check comes before its conversion because asString would turn a
    // number into text and throw on an object.
    const Json::Value& parameters = root["parameters"];
    return root["socialProvider"].isString() &&
           root["socialProvider"].asString() == account.socialProvider &&
           root["accountHint"].isString() &&
           root["accountHint"].asString() == account.accountHint && parameters.isObject() &&
           parameters["appId"].isUInt() && parameters["appId"].asUInt() == account.appId &&
           parameters["clientLanguageCode"].isString() &&
           parameters["clientLanguageCode"].asString() == account.languageCode &&
           parameters["sessionTicket"].isString() &&
           parameters["sessionTicket"].asString() == account.ticketHex;
}

}  // namespace

std::string TicketHex(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, 0xE1 is -31 and shifting it would give a negative index; as
        // unsigned it splits into 14 and 1, giving "E1".
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(Digits[byte >> 4]);
        hex.push_back(Digits[byte & 0x0F]);
    }
    return hex;
}

HttpRoute SocialAuthReply(const SocialAuthAccount& account, const RecordedHttpRequest& request) {
    if (request.method != "POST") return HttpRoute::Status(405);
    Json::Value root;
    if (!Parse(request.body, root)) return HttpRoute::Status(400);
    Json::Value reply(Json::objectValue);
    if (!Matches(account, root)) {
        reply["code"] = "SOCIAL_CHALLENGE_ERROR";
        return Json(422, reply);
    }
    reply["authCode"] = account.authCode;
    return Json(200, reply);
}

}  // namespace mrth::test
