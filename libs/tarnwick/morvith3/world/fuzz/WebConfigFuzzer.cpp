// Any bytes as a web configuration document: parsed by the loader, taken by
// the game client and read into its configuration, under ASan and UBSan.
// Nothing may read outside the text, index outside a table (the language
// and game tables), overflow a number or fail.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "tarnwick/morvith3/world/Client.h"
#include "web/ErrorReporter.h"
#include "web/WebConfigLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using mrth::tarnwick::Client;
    using mrth::tarnwick::WebConfigLoader;
    // A local host: the parameters are read whatever the document says of
    // the environment.
    auto loader = std::make_unique<WebConfigLoader>("http://127.0.0.1/client_config.ws");
    loader->parse(std::string_view(reinterpret_cast<const char*>(data), size));
    mrth::ErrorReporter reporter;
    Client client(reporter);
    if (client.useWebConfig(std::move(loader)) == Client::ConfigDone) {
        if (client.readConfigParams()) {
            // What the parameters feed.
            (void)client.buildWebsiteUrl("secure", true);
            (void)client.buildConfigUrl("http", 7000);
            (void)client.buildInfo();
            client.selectGamePorts();
            if (client.gameIndex() < 0 || client.gameIndex() >= Client::GameCount) __builtin_trap();
        }
    }
    return 0;
}
