#pragma once
// Downloads the web configuration document ("client_config.ws") and parses
// it into tables the game client reads. Polled once per tick by its owner on
// one thread; the download runs on the worker pool.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/HttpRequest.h"
#include "web/WebConfigSection.h"

namespace mrth::tarnwick {

class WebConfigLoader {
public:
    using Language = std::pair<std::int32_t, std::string>;

    explicit WebConfigLoader(std::string url);
    // Waits for a download still running.
    ~WebConfigLoader() = default;
    WebConfigLoader(const WebConfigLoader&) = delete;
    WebConfigLoader& operator=(const WebConfigLoader&) = delete;

    // True once the loader has finished, with or without a document; false
    // while it works. A poll after true downloads again into the same tables.
    [[nodiscard]] bool poll();

    // The section before the first header: the only one the client reads.
    const WebConfigSection& defaultSection() const { return m_defaultSection; }
    // Sections opened by later headers, in document order (names without brackets).
    const std::vector<WebConfigSection>& sections() const { return m_sections; }
    // ("lang" + number) messages in document order, duplicates included.
    const std::vector<Language>& languages() const { return m_languages; }
    const std::string& url() const { return m_url; }
    // Why the last download brought no document ("cannot connect: ...",
    // "HTTP 404"); empty after one that did.
    const std::string& failure() const { return m_failure; }
    // Each redirect of the download must pass check, or the download fails.
    // Before the first poll.
    void setRedirectCheck(std::function<bool(const std::string& target)> check) {
        m_redirectCheck = std::move(check);
    }

    // Parses a document into the tables. Never fails: every line is a
    // comment, a header or an entry.
    void parse(std::string_view document);
    // The nine built-in loader messages, into the default section.
    void setDefaultMessages();

    // A message text with "\\" -> '\' and "\n" -> line feed, one pass left to
    // right; other backslashes stay.
    static std::string decodeMessageText(std::string_view text);
    // The number after "lang": decimal, "0x" hexadecimal or "0" octal, as
    // far as digits go; false without a digit or out of 32-bit range.
    static bool readLanguageNumber(std::string_view rest, std::int32_t& number);

private:
    void dispatch(WebConfigSection& section, const std::string& key, const std::string& value);

    std::string m_url;
    std::string m_failure;
    std::unique_ptr<HttpRequest> m_request;
    std::function<bool(const std::string& target)> m_redirectCheck;
    WebConfigSection m_defaultSection;
    std::vector<WebConfigSection> m_sections;
    std::vector<Language> m_languages;
};

}  // namespace mrth::tarnwick
