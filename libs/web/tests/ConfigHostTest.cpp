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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(classifyConfigHost(c.url, Domains), c.trust);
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
