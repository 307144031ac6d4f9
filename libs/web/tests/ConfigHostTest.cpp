#include <gtest/gtest.h>

#include <array>
#include <string>

#include "web/ConfigHost.h"

namespace mrth::tarnwick {
namespace {

const std::array<std::string, 2> Domains{"maker.example", "maker-games.example"};

TEST(ConfigHost, ClassifiesHostsWithoutBeingFooled) {
    struct Case {
        const char* url;
        ConfigHostTrust trust;
    };
    const Case cases[] = {
        {"https://maker.example/client_config.ws", ConfigHostTrust::Maker},
        {"https://www.maker.example/client_config.ws?m=0", ConfigHostTrust::Maker},
        {"http://a.b.MAKER-games.example:8080/x.ws", ConfigHostTrust::Maker},
        // The domain only in the path, or as the start of a longer host.
        {"https://evil.example/maker.example/client_config.ws", ConfigHostTrust::Untrusted},
        {"https://maker.example.evil.example/", ConfigHostTrust::Untrusted},
        {"https://evilmaker.example/", ConfigHostTrust::Untrusted},
        // User information and a query that hide the real host.
        {"https://maker.example:x@evil.example/", ConfigHostTrust::Untrusted},
        {"https://www.maker.example@evil.example/", ConfigHostTrust::Untrusted},
        {"https://evil.example?.maker.example/", ConfigHostTrust::Untrusted},
        {"https://evil.example#.maker.example", ConfigHostTrust::Untrusted},
        // Local addresses pass without reports, as IPv4 literals only.
        {"http://192.168.1.20/client_config.ws", ConfigHostTrust::Local},
        {"http://127.0.0.1:7001/client_config.ws", ConfigHostTrust::Local},
        {"http://192.168.1.evil.example/", ConfigHostTrust::Untrusted},
        {"http://192.168.10.1/", ConfigHostTrust::Untrusted},
        {"http://10.0.0.1/client_config.ws", ConfigHostTrust::Untrusted},
        {"http://127.0.0.2/", ConfigHostTrust::Untrusted},
        {"", ConfigHostTrust::Untrusted},
        {"https:///nohost", ConfigHostTrust::Untrusted},
        // Case and ports do not matter; the scheme may be left out.
        {"HTTPS://WWW.MAKER.EXAMPLE:8443/", ConfigHostTrust::Maker},
        {"maker.example/client_config.ws", ConfigHostTrust::Maker},
        // More user information, fragments and ports in front of the host.
        {"https://evil.example:443@maker.example/", ConfigHostTrust::Maker},
        {"https://maker.example:443@evil.example/", ConfigHostTrust::Untrusted},
        {"https://evil.example:80#@maker.example/", ConfigHostTrust::Untrusted},
        {"https://evil.example/?x=@maker.example", ConfigHostTrust::Untrusted},
        // The request's parser reads "evil.example\\" as user information:
        // what is checked is the host the request goes to.
        {"https://evil.example\\@maker.example/", ConfigHostTrust::Maker},
        // Backslashes are not separators for the request either.
        {"https://evil.example\\.maker.example/", ConfigHostTrust::Untrusted},
        {"https:\\\\maker.example\\", ConfigHostTrust::Untrusted},
        {"https://maker.example\\@evil.example/", ConfigHostTrust::Untrusted},
        // Percent-encoding in the host is decoded as the request decodes it;
        // what decodes to no valid host is refused.
        {"https://evil.example%2F.maker.example/", ConfigHostTrust::Untrusted},
        {"https://evil.example%40.maker.example/", ConfigHostTrust::Untrusted},
        {"https://%6Daker.example/", ConfigHostTrust::Maker},
        {"https://maker%2Eexample/", ConfigHostTrust::Maker},
        {"https://evil%2Eexample/", ConfigHostTrust::Untrusted},
        // Other characters that end a host in some parsers.
        {"https://evil.example;.maker.example/", ConfigHostTrust::Untrusted},
        {"https://evil.example .maker.example/", ConfigHostTrust::Untrusted},
        {" https://maker.example/", ConfigHostTrust::Untrusted},
        {"https://evil.example\t.maker.example/", ConfigHostTrust::Untrusted},
        // A trailing dot names the same host in DNS; the check stays strict.
        {"https://maker.example./", ConfigHostTrust::Untrusted},
        {"https://www.maker.example../", ConfigHostTrust::Untrusted},
        {"http://127.0.0.1./", ConfigHostTrust::Untrusted},
        {"https://.maker.example/", ConfigHostTrust::Untrusted},
        // The parser writes other IPv4 spellings in their dotted form: what
        // is checked is where the request goes.
        {"http://2130706433/", ConfigHostTrust::Local},
        {"http://0x7f.0.0.1/", ConfigHostTrust::Local},
        {"http://0177.0.0.1/", ConfigHostTrust::Local},
        {"http://127.1/", ConfigHostTrust::Local},
        {"http://192.168.1.020/", ConfigHostTrust::Local},
        {"http://3232235777/", ConfigHostTrust::Local},  // 192.168.1.1
        {"http://0x7f000002/", ConfigHostTrust::Untrusted},
        {"http://127.0.0.1.evil.example/", ConfigHostTrust::Untrusted},
        {"http://256.0.0.1/", ConfigHostTrust::Untrusted},
        // Loopback by another name or as IPv6 is not the Part's literal.
        {"http://localhost/", ConfigHostTrust::Untrusted},
        {"http://[::1]/", ConfigHostTrust::Untrusted},
        {"http://[::ffff:127.0.0.1]/", ConfigHostTrust::Untrusted},
        {"http://[0:0:0:0:0:0:0:1]:7001/", ConfigHostTrust::Untrusted},
        {"http://[::ffff:192.168.1.2]/", ConfigHostTrust::Untrusted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(classifyConfigHost(c.url, Domains), c.trust);
    }
    // A NUL cuts the address the request would use; such an address is
    // refused outright.
    using namespace std::string_literals;
    for (const std::string& url :
         {"https://evil.example\0.maker.example/"s, "https://maker.example\0.evil.example/"s}) {
        EXPECT_EQ(classifyConfigHost(url, Domains), ConfigHostTrust::Untrusted);
        EXPECT_EQ(HostFromUrl(url), "");
    }
}

TEST(ConfigHost, MakerAddressesAreAskedOverHttps) {
    struct Case {
        const char* url;
        const char* fetched;
    };
    const Case cases[] = {
        {"http://maker.example/client_config.ws?m=0", "https://maker.example/client_config.ws?m=0"},
        {"HTTP://www.Maker.example:8080/x.ws", "https://www.Maker.example:8080/x.ws"},
        {"www.maker.example/x.ws", "https://www.maker.example/x.ws"},
        {"https://maker.example/x.ws", "https://maker.example/x.ws"},
        // Local test hosts keep plain http; other hosts are not changed.
        {"http://127.0.0.1:7001/client_config.ws", "http://127.0.0.1:7001/client_config.ws"},
        {"http://192.168.1.20/client_config.ws", "http://192.168.1.20/client_config.ws"},
        {"http://evil.example/maker.example", "http://evil.example/maker.example"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(secureMakerUrl(c.url, Domains), c.fetched);
    }
}

TEST(ConfigHost, AddressesOfTheDocumentKeepItsSecurity) {
    struct Case {
        const char* address;
        const char* configUrl;
        bool allowed;
    };
    const Case cases[] = {
        {"https://prices.example/digest", "https://maker.example/client_config.ws", true},
        {"HTTPS://prices.example/digest", "http://127.0.0.1:7001/client_config.ws", true},
        // Plain http only from a document that came over plain http.
        {"http://prices.example/digest", "https://maker.example/client_config.ws", false},
        {"http://127.0.0.1:7001/prices.csv", "http://127.0.0.1:7001/client_config.ws", true},
        {"Http://127.0.0.1:7001/prices.csv", "HTTP://127.0.0.1:7001/client_config.ws", true},
        {"http://127.0.0.1:7001/prices.csv", "", false},
        // Anything that is not an http address, whatever the document.
        {"httpx://prices.example/digest", "http://127.0.0.1:7001/client_config.ws", false},
        {"http-evil://prices.example/", "http://127.0.0.1:7001/client_config.ws", false},
        {"ftp://prices.example/digest", "http://127.0.0.1:7001/client_config.ws", false},
        {"file:///etc/passwd", "http://127.0.0.1:7001/client_config.ws", false},
        {"prices.example/digest", "http://127.0.0.1:7001/client_config.ws", false},
        {"", "http://127.0.0.1:7001/client_config.ws", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " from " + c.configUrl);
        EXPECT_EQ(configAddressAllowed(c.address, c.configUrl), c.allowed);
    }
}

TEST(ConfigHost, RedirectsKeepTheTrustOfTheStart) {
    struct Case {
        ConfigHostTrust from;
        const char* target;
        bool kept;
    };
    const Case cases[] = {
        {ConfigHostTrust::Maker, "https://cdn.maker-games.example/c.ws", true},
        {ConfigHostTrust::Maker, "https://evil.example/c.ws", false},
        {ConfigHostTrust::Maker, "http://127.0.0.1/c.ws", false},
        {ConfigHostTrust::Local, "http://127.0.0.1:9/c.ws", true},
        {ConfigHostTrust::Local, "http://192.168.1.7/c.ws", true},
        {ConfigHostTrust::Local, "http://localhost/c.ws", false},
        {ConfigHostTrust::Local, "https://maker.example/c.ws", false},
        {ConfigHostTrust::Untrusted, "http://anywhere.example/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(redirectKeepsTrust(c.from, c.target, Domains), c.kept);
    }
}

TEST(ConfigHost, HostFromUrlUsesTheRequestParser) {
    EXPECT_EQ(HostFromUrl("http://game.example:40001/path"), "game.example");
    EXPECT_EQ(HostFromUrl("game.example/path"), "game.example");
    EXPECT_EQ(HostFromUrl("https://user:pw@real.example/"), "real.example");
    EXPECT_EQ(HostFromUrl("http://10.1.2.3/"), "10.1.2.3");
    EXPECT_EQ(HostFromUrl(""), "");
}

}  // namespace
}  // namespace mrth::tarnwick
