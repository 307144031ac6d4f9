// The client's script VM: the scripts archive, the entry points the client
// calls, and the VM's view of the client (ClientScriptHost).

#include "platform/AppContext.h"
#include "tarnwick/morvith3/interface/InterfaceStore.h"
#include "tarnwick/morvith3/script/HighlightOps.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/ClientScriptHost.h"
#include "tarnwick/morvith3/social/HighlightStore.h"
#include "tarnwick/morvith3/world/ClientServices.h"
#include "tarnwick/morvith3/world/Player.h"
#include "tarnwick/morvith3/world/PlayerAppearance.h"
#include "web/ErrorReporter.h"
#include "web/ReportClientError.h"

namespace mrth::tarnwick {

// Sets the archive on every call instead of once at start, so code that needs the loader should
// come through here and not use m_scriptLoader directly.
ScriptLoader& Client::scriptLoader() {
    // The archive slot changes when the archives open or close again.
    m_scriptLoader->setArchive(getScriptArchive());
    return *m_scriptLoader;
}

// Calls scriptLoader() only for its side effect: the archive is set anew before the VM is handed
// out. The entry points below all get the VM here; one that used m_scriptVM directly would skip
// that step.
ScriptVM& Client::scriptVM() {
    (void)scriptLoader();
    return *m_scriptVM;
}

// Gives -1 both when there is no local player and when the player has no appearance yet, so a
// caller cannot tell the two apart.
std::int32_t Client::localAppearanceHash() const {
    const std::shared_ptr<Player> player = localPlayer();
    return player && player->m_appearance ? player->m_appearance->getHash() : -1;
}

void Client::runScriptEvent(const ScriptEvent& event) {
    scriptVM().runScriptEvent(event);
}

bool Client::runTriggerScript(std::int32_t trigger, std::int32_t id, std::int32_t category) {
    return scriptVM().runTriggerScript(trigger, id, category);
}

void Client::runInterfaceOnLoadScripts(std::int32_t interfaceId) {
    scriptVM().runInterfaceOnLoadScripts(interfaceId);
}

void ClientScriptHost::applyVarpClientCode(std::int32_t id) {
    m_client.applyVarpClientCode(id);
}

// Writes out only when it returns true. A variable that is absent or holds another kind of value
// leaves out as the caller set it.
bool ClientScriptHost::serverVarInt(std::int32_t id, std::int32_t& out) const {
    const auto found = m_client.serverVars().find(id);
    if (found == m_client.serverVars().end() ||
        found->second.GetKind() != mrth::ScriptValue::Kind::Integer)
        return false;
    out = found->second.Integer();
    return true;
}

PersistentClientVars* ClientScriptHost::clientVars() {
    return m_client.persistentClientVars();
}

LootTrackerDb* ClientScriptHost::lootTracker() { return &m_client.lootTracker(); }

// Returns true whatever the opcode; how the operation went can only be read from result.
bool ClientScriptHost::highlightOp(ScriptVM& vm, std::int32_t opcode, ScriptOpResult& result) {
    result = HighlightOps::execute(vm, m_client.highlightStore(), opcode);
    return true;
}

HiscoreLookup* ClientScriptHost::hiscoreLookup() { return &m_client.hiscoreLookup(); }

const ComponentHandle& ClientScriptHost::getComponentChild(std::int32_t id, std::int32_t child) {
    return m_client.getComponentChild(id, child);
}

// The range test stands first and the && stops there, so the store is not asked to load an id
// outside its groups. With 900 groups, 899 is passed on and 900 gives false.
bool ClientScriptHost::loadInterface(std::int32_t interfaceId) {
    InterfaceStore& store = m_client.interfaceStore();
    return interfaceId >= 0 && interfaceId < store.groupCount() && store.loadInterface(interfaceId);
}

const std::vector<ComponentHandle>& ClientScriptHost::components(std::int32_t interfaceId) {
    // The method returns a reference, so an id out of range needs an empty list that outlives the
    // call.
    static const std::vector<ComponentHandle> none;
    InterfaceStore& store = m_client.interfaceStore();
    if (interfaceId < 0 || interfaceId >= store.groupCount()) return none;
    return store.components(interfaceId);
}

void ClientScriptHost::componentOp(std::int32_t option, const ComponentHandle& component,
                                   std::int32_t objectId) {
    m_client.componentOp(option, component, {}, objectId);
}

void ClientScriptHost::closeModalInterfaces() {
    m_client.closeModalInterfaces();
}

bool ClientScriptHost::errorReportingEnabled() const {
    return ErrorReporter::IsEnabled();
}

void ClientScriptHost::reportError(const std::string& text) {
    ReportClientError(m_reporter, text);
}

WorldList* ClientScriptHost::worldList() {
    return &m_client.worldList();
}

bool ClientScriptHost::pollWorldList() {
    return m_client.pollWorldList();
}

void ClientScriptHost::setFollowerFirst(bool first) {
    m_client.setFollowerFirst(first);
}

AppContext* ClientScriptHost::appContext() {
    // The raw pointer outlives the temporary shared_ptr because the client keeps its own reference
    // in m_appContext.
    return m_client.getAppContext().get();
}

std::int32_t ClientScriptHost::clientKindCode() const {
    return m_client.clientKind();
}

// Passes the kind on unchanged. The adjustment by the stored strength is made in
// Client::requestHapticFeedback, which this path does not use.
void ClientScriptHost::requestHaptic(std::int32_t kind) {
    m_client.clientServices().postHapticFeedback(kind);
}

}  // namespace mrth::tarnwick
