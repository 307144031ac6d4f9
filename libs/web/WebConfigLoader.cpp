/*
 * Fetches a settings text over HTTP and sorts its lines into lookup tables. The owner calls poll
 * repeatedly: it creates the request, lays down the built-in messages, watches the request's state
 * and passes a finished body to parse. parse walks the text section by section and gives each
 * entry to dispatch, which picks the table by key. Messages before the first header share a table
 * with the built-in ones and replace them by name.
 */
#include "web/WebConfigLoader.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "web/ConfigTextReader.h"

namespace mrth::tarnwick {
namespace {

constexpr const char* DefaultSectionName = "universal";
constexpr std::string_view ParamKey = "param";
constexpr std::string_view MessageKey = "msg";
constexpr std::string_view LanguagePrefix = "lang";

struct BuiltInMessage {
    const char* name;
    const char* text;
};
// Names here must be lower case: dispatch lowers a message name before storing it, and only an
// equal key replaces the built-in text.
constexpr BuiltInMessage BuiltInMessages[] = {
    {"err_missing_config", "Missing com.morvith.config setting"},
    {"err_invalid_config", "Invalid com.morvith.config setting"},
    {"loading_config", "Loading configuration"},
    {"err_load_config",
     "There was an error loading the game configuration from the website.\n"
     "If you have a firewall, check that this program is allowed to access the Internet."},
    {"err_decode_config", "Error decoding configuration"},
    {"loaderbox_initial", "Loading..."},
    {"error", "Error"},
    {"quit", "Quit"},
    {"alreadyopen", "Please close your existing game before loading another one"},
};

// Splits "name = value" at its first '=' into trimmed parts; false without one.
bool SplitPair(const std::string& text, std::string& name, std::string& value) {
    // Only the first '=' splits, so "5=a=b" gives name "5" and value "a=b".
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    const std::string_view view(text);
    name = ConfigTextReader::trim(view.substr(0, equals));
    value = ConfigTextReader::trim(view.substr(equals + 1));
    return true;
}

void LowerAscii(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

}  // namespace

WebConfigLoader::WebConfigLoader(std::string url) : m_url(std::move(url)) {
    m_defaultSection.name = DefaultSectionName;
}

bool WebConfigLoader::poll() {
    // A null request means no download is under way, so the poll after a finished one starts over
    // and puts the built-in texts back before the new document is parsed.
    if (!m_request) {
        m_request = std::make_unique<HttpRequest>(0);
        m_request->m_maxBodyBytes = HttpBodyLimits::WebConfigBytes;
        m_request->m_redirectCheck = m_redirectCheck;
        setDefaultMessages();
    }
    if (m_url.empty()) {
        m_request.reset();
        return true;
    }
    switch (m_request->CurrentState()) {
        case HttpRequest::Idle:
            m_request->Get(m_url);
            return false;
        case HttpRequest::Running:
            return false;
        case HttpRequest::Done: {
            // The body belongs to the request and parse reads it in place, so the request is let
            // go only after parsing and after the status code is read.
            const std::vector<std::uint8_t>& body = m_request->m_body;
            parse(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
            const std::int32_t code = m_request->m_httpCode;
            m_failure = code >= 200 && code < 300 ? std::string() : "HTTP " + std::to_string(code);
            m_request.reset();
            return true;
        }
        case HttpRequest::Failed:
            m_failure = std::string("the download failed: ") +
                        (m_request->m_redirectRefused
                             ? "a redirect was refused"
                             : curl_easy_strerror(static_cast<CURLcode>(m_request->m_curlCode)));
            m_request.reset();
            return true;
    }
    return false;
}

void WebConfigLoader::setDefaultMessages() {
    for (const BuiltInMessage& message : BuiltInMessages) {
        m_defaultSection.m_messages[message.name] = message.text;
    }
}

void WebConfigLoader::parse(std::string_view document) {
    ConfigTextReader reader(document);
    WebConfigSection* section = &m_defaultSection;
    for (;;) {
        const ConfigEntry entry = reader.nextEntry();
        if (entry.lineNumber >= 0) {
            dispatch(*section, entry.key, entry.value);
            continue;
        }
        std::string name;
        if (!reader.nextSectionName(name)) return;
        // Growing the vector may move earlier sections, so the pointer is taken afresh from back()
        // after each addition. A repeated header name opens a second section instead of joining
        // the first.
        m_sections.emplace_back();
        section = &m_sections.back();
        section->name = std::move(name);
    }
}

void WebConfigLoader::dispatch(WebConfigSection& section, const std::string& key,
                               const std::string& value) {
    std::string name;
    std::string text;
    if (key == ParamKey) {
        if (SplitPair(value, name, text)) section.m_params[name] = std::move(text);
        return;
    }
    if (key == MessageKey) {
        if (!SplitPair(value, name, text)) return;
        LowerAscii(name);
        // Decoding follows the trim in SplitPair, so a line feed written as \n at either end of
        // the text survives.
        std::string decoded = decodeMessageText(text);
        std::int32_t number = 0;
        // "Lang2=Deutsch" has become "lang2" by now: it adds (2, "Deutsch") here and is also
        // stored as a message below. "language" has no number after the prefix and stays a message
        // only.
        if (name.compare(0, LanguagePrefix.size(), LanguagePrefix) == 0 &&
            readLanguageNumber(std::string_view(name).substr(LanguagePrefix.size()), number)) {
            m_languages.emplace_back(number, decoded);
        }
        section.m_messages[name] = std::move(decoded);
        return;
    }
    section.m_settings[key] = value;
}

std::string WebConfigLoader::decodeMessageText(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both characters of a pair are consumed at once: two backslashes and an n give one
        // backslash and an n, not a line feed. A backslash ending the text is kept.
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] == '\\') {
                decoded.push_back('\\');
                ++i;
                continue;
            }
            if (text[i + 1] == 'n') {
                decoded.push_back('\n');
                ++i;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

bool WebConfigLoader::readLanguageNumber(std::string_view rest, std::int32_t& number) {
    const std::string digits(rest);  // strtoll wants a terminated text
    char* end = nullptr;
    errno = 0;
    // Base 0 picks the base from the prefix: "0x10" is 16, "010" is 8 and "12ab" is 12. errno is
    // cleared first because strtoll sets it on overflow but never resets it.
    const long long value = std::strtoll(digits.c_str(), &end, 0);
    if (end == digits.c_str() || errno == ERANGE) return false;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    number = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace mrth::tarnwick
