/*
 * Decides how far a configuration address is trusted, from its host and scheme. The host is taken
 * out by libcurl's URL parser and then compared with the maker's domains and a few local IPv4
 * addresses. That class decides whether an address is raised to https and whether a redirect may
 * be followed without losing trust. Text that does not parse gives an empty host or scheme, which
 * the checks treat as untrusted or not allowed.
 */
#include "web/ConfigHost.h"

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <memory>

#include "core/StringUtils.h"

namespace mrth::tarnwick {
namespace {

// Frees the handle only; strings from curl_url_get are separate allocations and need curl_free.
struct UrlHandleFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// Four decimal parts of 0..255 with no signs, spaces or leading zeros.
bool ParseIpv4(std::string_view text, std::array<int, 4>& parts) {
    std::size_t position = 0;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) {
            if (position >= text.size() || text[position] != '.') return false;
            ++position;
        }
        const std::size_t start = position;
        int value = 0;
        // Three digits at most keep value below 1000, so it can't overflow. A fourth digit then
        // fails as a missing dot or as text left over at the end.
        while (position < text.size() && text[position] >= '0' && text[position] <= '9' &&
               position - start < 3) {
            value = value * 10 + (text[position] - '0');
            ++position;
        }
        const std::size_t digits = position - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
        parts[index] = value;
    }
    return position == text.size();
}

bool EndsWithDomain(std::string_view host, std::string_view domain) {
    // An empty domain would otherwise match any longer host that ends in a dot.
    if (domain.empty()) return false;
    if (EqualsIgnoreCase(host, domain)) return true;
    if (host.size() <= domain.size() + 1) return false;
    const std::size_t dot = host.size() - domain.size() - 1;
    return host[dot] == '.' && EqualsIgnoreCase(host.substr(dot + 1), domain);
}

// The scheme of an absolute address in lower case; empty when it has none
// or does not parse.
std::string SchemeOf(std::string_view url) {
    const std::unique_ptr<CURLU, UrlHandleFree> handle(curl_url());
    if (!handle || url.find('\0') != std::string_view::npos) return std::string();
    const std::string text(url);
    // No default scheme is given, so an address without one fails here and yields the empty
    // result. The flag lets schemes that libcurl does not support parse too, so their names can be
    // returned.
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return std::string();
    }
    char* scheme = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || scheme == nullptr)
        return std::string();
    std::string result(scheme);
    curl_free(scheme);
    for (char& c : result) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return result;
}

}  // namespace

// Plain http passes only when the configuration itself came over http; under an https
// configuration it is refused. Any other scheme, or none, is refused as well.
bool configAddressAllowed(std::string_view address, std::string_view configUrl) {
    const std::string scheme = SchemeOf(address);
    if (scheme == "https") return true;
    return scheme == "http" && SchemeOf(configUrl) == "http";
}

std::string HostFromUrl(std::string_view url) {
    const std::unique_ptr<CURLU, UrlHandleFree> handle(curl_url());
    if (!handle) return std::string();
    // The request would use the text only up to a NUL: no host is sound.
    if (url.find('\0') != std::string_view::npos) return std::string();
    const std::string text(url);
    // Unlike SchemeOf, this accepts an address without a scheme, so b.test/x gives b.test. The
    // host part leaves out a user name and a port.
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(),
                     CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::string();
    }
    char* host = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) {
        return std::string();
    }
    std::string result(host);
    curl_free(host);
    return result;
}

ConfigHostTrust classifyConfigHost(std::string_view url, std::span<const std::string> makerDomains) {
    const std::string host = HostFromUrl(url);
    if (host.empty()) return ConfigHostTrust::Untrusted;
    for (const std::string& domain : makerDomains) {
        if (EndsWithDomain(host, domain)) return ConfigHostTrust::Maker;
    }
    std::array<int, 4> parts{};
    if (ParseIpv4(host, parts)) {
        if (parts == std::array<int, 4>{127, 0, 0, 1}) return ConfigHostTrust::Local;
        if (parts[0] == 192 && parts[1] == 168 && parts[2] == 1) return ConfigHostTrust::Local;
    }
    return ConfigHostTrust::Untrusted;
}

// Each failure on the way returns the address as it was given, so a caller gets usable text rather
// than an empty string.
std::string secureMakerUrl(std::string_view url, std::span<const std::string> makerDomains) {
    if (classifyConfigHost(url, makerDomains) != ConfigHostTrust::Maker) return std::string(url);
    const std::unique_ptr<CURLU, UrlHandleFree> handle(curl_url());
    const std::string text(url);
    if (!handle) return text;
    // Without a scheme the request guesses http for such a host.
    bool plain = true;
    // The first parse succeeds only when a scheme is present, and only http is then replaced. An
    // address without one goes to the second parse with plain still true, so b.test/x also comes
    // back with https.
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) ==
        CURLUE_OK) {
        char* scheme = nullptr;
        if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
            scheme == nullptr) {
            return text;
        }
        plain = EqualsIgnoreCase(scheme, "http");
        curl_free(scheme);
    } else if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(),
                            CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return text;
    }
    if (!plain || curl_url_set(handle.get(), CURLUPART_SCHEME, "https", 0) != CURLUE_OK) {
        return text;
    }
    char* secure = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &secure, 0) != CURLUE_OK || secure == nullptr) {
        return text;
    }
    std::string result(secure);
    curl_free(secure);
    return result;
}

// An untrusted start has no trust to lose, so any target passes. Otherwise the class must stay the
// same: even a step from Local to Maker gives false.
bool redirectKeepsTrust(ConfigHostTrust from, std::string_view target,
                        std::span<const std::string> makerDomains) {
    return from == ConfigHostTrust::Untrusted || classifyConfigHost(target, makerDomains) == from;
}

}  // namespace mrth::tarnwick
