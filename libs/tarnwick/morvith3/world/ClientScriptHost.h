/*
 * Gathers in one object what the script VM may ask of the client. General requests are virtual
 * methods of the host itself, while each op group has a service object that the VM fetches through
 * a getter and then calls directly. All nine service objects are built on the same client, so they
 * act on one shared state. Errors go to a separate reporter passed in beside the client.
 */
#pragma once
// The script VM's view of the client: variables, components, the deferred
// work of a finished run and the error report.
//
// Logic thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/world/ClientScriptAttachments.h"
#include "tarnwick/morvith3/world/ClientScriptClanServices.h"
#include "tarnwick/morvith3/world/ClientScriptComponents.h"
#include "tarnwick/morvith3/world/ClientScriptFriendServices.h"
#include "tarnwick/morvith3/world/ClientScriptGameServices.h"
#include "tarnwick/morvith3/world/ClientScriptServices.h"
#include "tarnwick/morvith3/world/ClientScriptTradingPostServices.h"
#include "tarnwick/morvith3/world/ClientScriptWindowServices.h"
#include "tarnwick/morvith3/world/ClientScriptWorld.h"

namespace mrth {
// Declared in the outer namespace, where the class lives; inside the tarnwick block below, this
// would name a different type.
class ErrorReporter;
}

namespace mrth::tarnwick {

class Client;

class ClientScriptHost final : public ScriptHost {
public:
    // Members are initialised in the order they are declared below, not in the order of this list,
    // so keep the two alike when adding a service.
    ClientScriptHost(Client& client, ErrorReporter& reporter)
        : m_client(client),
          m_reporter(reporter),
          m_services(client),
          m_components(client),
          m_gameServices(client),
          m_attachments(client),
          m_windowServices(client),
          m_world(client),
          m_friends(client),
          m_clans(client),
          m_tradingPost(client) {}

    void applyVarpClientCode(std::int32_t id) override;
    bool serverVarInt(std::int32_t id, std::int32_t& out) const override;
    PersistentClientVars* clientVars() override;
    LootTrackerDb* lootTracker() override;
    HiscoreLookup* hiscoreLookup() override;
    const ComponentHandle& getComponentChild(std::int32_t id, std::int32_t child) override;
    bool loadInterface(std::int32_t interfaceId) override;
    const std::vector<ComponentHandle>& components(std::int32_t interfaceId) override;
    void componentOp(std::int32_t option, const ComponentHandle& component,
                     std::int32_t objectId) override;
    void closeModalInterfaces() override;
    bool errorReportingEnabled() const override;
    void reportError(const std::string& text) override;
    WorldList* worldList() override;
    bool pollWorldList() override;
    void setFollowerFirst(bool first) override;
    AppContext* appContext() override;
    std::int32_t clientKindCode() const override;
    void requestHaptic(std::int32_t kind) override;
    // The getters return the same member object each time. State kept inside a service, such as
    // the chat modes in ClientScriptServices or the shown flag in ClientScriptWindowServices,
    // therefore lasts from one script run to the next. The references are valid only as long as
    // the host.
    ScriptClientServices& clientServices() override { return m_services; }
    ScriptComponentServices& componentServices() override { return m_components; }
    ScriptGameServices& gameServices() override { return m_gameServices; }
    ScriptAttachmentServices& attachmentServices() override { return m_attachments; }
    ScriptWindowServices& windowServices() override { return m_windowServices; }
    ScriptWorldServices& worldServices() override { return m_world; }
    ScriptFriendServices& friendServices() override { return m_friends; }
    ScriptClanServices& clanServices() override { return m_clans; }
    ScriptTradingPostServices& tradingPostServices() override { return m_tradingPost; }
    // Ops 7000-7044 on the client's highlight store.
    bool highlightOp(ScriptVM& vm, std::int32_t opcode, ScriptOpResult& result) override;

private:
    // Neither the client nor the reporter is owned; both must outlive the host and the services
    // built on the client.
    Client& m_client;
    ErrorReporter& m_reporter;
    // Held by value, so no service needs its own allocation and all of them end with the host.
    // This is also why the header includes the full service headers instead of declaring the
    // classes.
    ClientScriptServices m_services;
    ClientScriptComponents m_components;
    ClientScriptGameServices m_gameServices;
    ClientScriptAttachments m_attachments;
    ClientScriptWindowServices m_windowServices;
    ClientScriptWorld m_world;
    ClientScriptFriendServices m_friends;
    ClientScriptClanServices m_clans;
    ClientScriptTradingPostServices m_tradingPost;
};

}  // namespace mrth::tarnwick
