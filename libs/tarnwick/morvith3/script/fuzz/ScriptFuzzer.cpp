// Hostile script files through the decoder, and every file it accepts
// through the interpreter (run as script 1 with a few arguments; gosub finds
// only itself; the maths, text, object, chat and database groups over a
// host without a client; a small budget). Every read, stack, local, array and jump is checked:
// a failure is an answer, never an access outside the script or the VM.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/NullScriptHost.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptOpGroups.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    std::string error;
    std::shared_ptr<ClientScript> script = ClientScript::decode({data, size}, error);
    if (!script) return 0;
    static ScriptLoader loader;
    static NullScriptHost host;
    static ScriptVM vm(loader, host);
    static const bool s_installed = [] {
        installMathsTextChatAndDatabaseOps(vm);
        installClientAndGameStateOps(vm);
        return true;
    }();
    (void)s_installed;
    // As script 1, so that gosub 1 recurses; with more arguments than most
    // scripts have locals.
    script->key = 1;
    loader.cache().put(1, std::move(script));
    ScriptEvent event;
    event.args = {ScriptValue(1), ScriptValue(ScriptEvent::MouseX), ScriptValue(std::string("s")),
                  ScriptValue(-1), ScriptValue(std::string(ScriptEvent::OpBasePlaceholder))};
    vm.runScriptEventWithBudget(event, 20000);
    return 0;
}
