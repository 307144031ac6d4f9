#pragma once
// What the interpreter needs of the game client: variables it reads and
// writes, the component lookup, the deferred work it hands back when a run
// ends, and the error report. The client implements it; tests give a fake.
//
// Logic thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/morvith3/interface/ComponentHandle.h"
#include "tarnwick/morvith3/script/ScriptAttachmentServices.h"
#include "tarnwick/morvith3/script/ScriptClanServices.h"
#include "tarnwick/morvith3/script/ScriptClientServices.h"
#include "tarnwick/morvith3/script/ScriptComponentServices.h"
#include "tarnwick/morvith3/script/ScriptFriendServices.h"
#include "tarnwick/morvith3/script/ScriptGameServices.h"
#include "tarnwick/morvith3/script/ScriptTradingPostServices.h"
#include "tarnwick/morvith3/script/ScriptWindowServices.h"
#include "tarnwick/morvith3/script/ScriptWorldServices.h"

namespace mrth {
class AppContext;
}

namespace mrth::tarnwick {

class HiscoreLookup;
class LootTrackerDb;
class PersistentClientVars;
class WorldList;

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // The client code of player variable id after a script wrote it.
    virtual void applyVarpClientCode(std::int32_t id) = 0;
    // The int value of server variable id; false when absent or not an int.
    virtual bool serverVarInt(std::int32_t id, std::int32_t& out) const = 0;
    // Null until the client's variable store exists.
    virtual PersistentClientVars* clientVars() = 0;
    // Ops 7600-7699: the account's loot tracker; null without one.
    virtual LootTrackerDb* lootTracker() { return nullptr; }
    // Ops 7800-7814: the client's hiscore lookup; null without one.
    virtual HiscoreLookup* hiscoreLookup() { return nullptr; }

    virtual const ComponentHandle& getComponentChild(std::int32_t id, std::int32_t child) = 0;
    // True when the interface is (now) in memory; its components in index
    // order go to components().
    virtual bool loadInterface(std::int32_t interfaceId) = 0;
    virtual const std::vector<ComponentHandle>& components(std::int32_t interfaceId) = 0;

    // Option n of a component, queued by a script, once the run has ended.
    virtual void componentOp(std::int32_t option, const ComponentHandle& component,
                             std::int32_t objectId) = 0;
    // Closes every modal interface (a close requested during a run).
    virtual void closeModalInterfaces() = 0;

    // The error trace of a failed run: sent only while reporting is on.
    virtual bool errorReportingEnabled() const = 0;
    virtual void reportError(const std::string& text) = 0;

    // Ops 6300-6599. A host without a client has no world list and no
    // host services.
    virtual WorldList* worldList() { return nullptr; }
    // One poll of the world-list download: true on the poll that decoded.
    virtual bool pollWorldList() { return false; }
    // The menu's follower-first setting.
    virtual void setFollowerFirst(bool) {}
    virtual AppContext* appContext() { return nullptr; }
    // 1 with the Steam platform layer, else 0.
    virtual std::int32_t clientKindCode() const { return 0; }
    // Haptic feedback of this kind, posted to the main thread.
    virtual void requestHaptic(std::int32_t) {}
    // The client's text, object, chat and database services; a host
    // without a client answers with the null services.
    virtual ScriptClientServices& clientServices() {
        static NullScriptClientServices s_none;
        return s_none;
    }
    // What the component ops need of the client; null services by default.
    virtual ScriptComponentServices& componentServices() {
        static NullScriptComponentServices s_none;
        return s_none;
    }
    // The client flags, sound, preferences and game state (ops 3100-3599).
    virtual ScriptGameServices& gameServices() {
        static NullScriptGameServices s_none;
        return s_none;
    }
    // The attached components and the map op functions (ops 6600-6699,
    // 7200-7299).
    virtual ScriptAttachmentServices& attachmentServices() {
        static ScriptAttachmentServices s_none;
        return s_none;
    }
    // The window, camera, account and view services (ops 5100-6299).
    virtual ScriptWindowServices& windowServices() {
        static NullScriptWindowServices s_none;
        return s_none;
    }
    // The world objects and the menu (ops 6700-6999, 7100-7199, 7450-7464).
    virtual ScriptWorldServices& worldServices() {
        static ScriptWorldServices s_none;
        return s_none;
    }
    // The friend and ignore lists and the friend channel (ops 3600-3699);
    // without a client no list is loaded and no channel joined.
    virtual ScriptFriendServices& friendServices() {
        static ScriptFriendServices s_none;
        return s_none;
    }
    // The clan settings and channels (ops 3800-3899); without a client
    // there are none.
    virtual ScriptClanServices& clanServices() {
        static ScriptClanServices s_none;
        return s_none;
    }
    // The offer slots, the offer list and prices (ops 3900-3999); without a
    // client no offer, no list and no price.
    virtual ScriptTradingPostServices& tradingPostServices() {
        static ScriptTradingPostServices s_none;
        return s_none;
    }
    // Runs highlight op 7000-7044 into result; false while the client has
    // no highlight ops (the op is then unknown).
    virtual bool highlightOp(ScriptVM&, std::int32_t /*opcode*/, ScriptOpResult& /*result*/) {
        return false;
    }
};

}  // namespace mrth::tarnwick
