#pragma once
// Which configuration hosts the client trusts. The host is taken with
// libcurl's URL parser, the same one that makes the request, so user
// information, queries and ports cannot disguise it.

#include <span>
#include <string>
#include <string_view>

namespace mrth::tarnwick {

enum class ConfigHostTrust {
    Untrusted,
    Maker,  // one of the maker's domains or below one: error reports go there
    Local,  // 127.0.0.1 or a 192.168.1.x address: trusted, no reports
};

// The trust of the host of url. A maker domain matches exactly or as the
// end of the host after a '.', ignoring case; the local forms only as IPv4
// literals.
[[nodiscard]] ConfigHostTrust classifyConfigHost(std::string_view url,
                                                 std::span<const std::string> makerDomains);

// url itself, or with the scheme https when it is a plain-http (or
// scheme-less) address on a maker domain: anyone on the path could answer a
// plain-http request, and the answer would be trusted.
[[nodiscard]] std::string secureMakerUrl(std::string_view url,
                                         std::span<const std::string> makerDomains);

// Whether a redirect from an address of trust `from` to target keeps the
// answer trustworthy: target must be of the same trust. Anything goes from
// an untrusted start, whose answer is not trusted anyway.
[[nodiscard]] bool redirectKeepsTrust(ConfigHostTrust from, std::string_view target,
                                      std::span<const std::string> makerDomains);

// Whether the client may fetch an address that the configuration document
// at configUrl names: an https address always, a plain-http one only when
// the document itself came over plain http (a local test world), and no
// other. The scheme is read with the request's parser, ignoring case.
[[nodiscard]] bool configAddressAllowed(std::string_view address, std::string_view configUrl);

// The host of url (a missing scheme is allowed); empty when url has none or
// does not parse.
std::string HostFromUrl(std::string_view url);

}  // namespace mrth::tarnwick
