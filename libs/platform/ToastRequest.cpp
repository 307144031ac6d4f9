/*
 * Turns a toast template into the fields of a desktop notification and reads back the action keys
 * that come in reply. Build checks the template against a table of text lines per type, then puts
 * its texts through ToToastText on their way into the notification. ActionKey and ParseActionIndex
 * are inverses, so a button's position in the template's actions is its identity on the bus. No
 * state is kept between calls.
 */
#include "platform/ToastRequest.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/ToastText.h"

namespace mrth {
namespace {

constexpr std::int32_t TemplateTypes = 8;
// Text lines of each template type; types 0 to 3 also show an image.
constexpr std::size_t TextLinesOfType[TemplateTypes] = {1, 2, 2, 3, 1, 2, 2, 3};
constexpr std::int32_t FirstTextOnlyType = 4;
// The longest path the host accepts, terminator included.
constexpr std::size_t MaxPathBytes = 4096;

bool IsUriSafe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

// Services take an image as a file:// URI; a relative name is left as an
// icon name.
std::string ImageReference(const std::string& path) {
    if (path.empty() || path.front() != '/') return path;
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUriSafe(byte)) {
            uri += c;
        } else {
            uri += '%';
            uri += Hex[byte >> 4];
            uri += Hex[byte & 0x0F];
        }
    }
    return uri;
}

}  // namespace

bool ToastRequest::Build(const ToastTemplate& toast, std::string_view appName,
                         os::DesktopNotification& notification) {
    notification = os::DesktopNotification{};
    // The range check has to come before the cast and the table lookup, since a negative type
    // would turn into a huge index.
    if (toast.templateType < 0 || toast.templateType >= TemplateTypes) return false;
    const auto type = static_cast<std::size_t>(toast.templateType);
    if (toast.texts.size() > TextLinesOfType[type]) return false;

    notification.appName = ToToastText(appName);
    notification.desktopEntry = notification.appName;
    if (!toast.texts.empty()) notification.summary = ToToastText(toast.texts.front());
    std::string body;
    // Texts A, B and C with attribution D give the summary A and a body of three lines: B, C, D.
    for (std::size_t i = 1; i < toast.texts.size(); ++i) {
        if (i > 1) body += '\n';
        body += toast.texts[i];
    }
    if (!toast.attribution.empty()) {
        if (!body.empty()) body += '\n';
        body += toast.attribution;
    }
    notification.body = ToToastText(body);

    // The list holds pairs of key and label: two buttons give "0", label, "1", label, then the
    // default key with an empty label.
    for (std::size_t i = 0; i < toast.actions.size(); ++i) {
        notification.actions.push_back(ActionKey(static_cast<std::int32_t>(i)));
        notification.actions.push_back(ToToastText(toast.actions[i]));
    }
    notification.actions.emplace_back(DefaultAction);
    notification.actions.emplace_back();

    if (toast.templateType < FirstTextOnlyType && !toast.imagePath.empty()) {
        if (toast.imagePath.size() >= MaxPathBytes) return false;
        notification.imagePath = ImageReference(ToToastText(toast.imagePath));
    }
    notification.soundFile = ToToastText(toast.audioPath);
    notification.suppressSound = toast.audio == ToastAudio::Silent;
    // A looping sound and the display duration have no counterpart on the bus.
    if (toast.expiration > 0) {
        // Clamped before narrowing: 3,000,000,000 ms becomes 2,147,483,647.
        notification.expireTimeoutMs = static_cast<std::int32_t>(
            std::min<std::int64_t>(toast.expiration, std::numeric_limits<std::int32_t>::max()));
    }
    return true;
}

std::string ToastRequest::ActionKey(std::int32_t index) {
    return std::to_string(index);
}

bool ToastRequest::ParseActionIndex(std::string_view key, std::int32_t& index) {
    // from_chars takes a leading minus, so the first character must be a digit. "12x" fails
    // because the parse stops short of the end, though index is 12 by then.
    if (key.empty() || key.front() < '0' || key.front() > '9') return false;
    const char* const end = key.data() + key.size();
    const auto [stop, failure] = std::from_chars(key.data(), end, index);
    return failure == std::errc() && stop == end;
}

}  // namespace mrth
