// Hostile script files through the decoder, and every file it accepts
// through the interpreter (no archive behind gosub, no op groups, a small
// budget). Every read, stack, local, array and jump is checked: a failure is
// an answer, never an access outside the script or the VM.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tarnwick/morvith3/script/ClientScript.h"
#include "tarnwick/morvith3/script/ScriptHost.h"
#include "tarnwick/morvith3/script/ScriptLoader.h"
#include "tarnwick/morvith3/script/ScriptVM.h"

namespace {

class FuzzHost : public mrth::tarnwick::ScriptHost {
public:
    void applyVarpClientCode(std::int32_t) override {}
    bool serverVarInt(std::int32_t, std::int32_t&) const override { return false; }
    mrth::tarnwick::PersistentClientVars* clientVars() override { return nullptr; }
    const mrth::tarnwick::ComponentHandle& getComponentChild(std::int32_t, std::int32_t) override {
        return mrth::tarnwick::emptyComponentHandle();
    }
    bool loadInterface(std::int32_t) override { return false; }
    const std::vector<mrth::tarnwick::ComponentHandle>& components(std::int32_t) override {
        return m_none;
    }
    void componentOp(std::int32_t, const mrth::tarnwick::ComponentHandle&, std::int32_t) override {}
    void closeModalInterfaces() override {}
    bool errorReportingEnabled() const override { return true; }
    void reportError(const std::string& text) override { m_lastReport = text; }

private:
    std::vector<mrth::tarnwick::ComponentHandle> m_none;
    std::string m_lastReport;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mrth::tarnwick;
    std::string error;
    const std::shared_ptr<ClientScript> script = ClientScript::decode({data, size}, error);
    if (!script) return 0;
    static ScriptLoader loader;
    static FuzzHost host;
    static ScriptVM vm(loader, host);
    vm.reset();
    vm.intLocals.assign(static_cast<std::size_t>(script->intLocalCount), 0);
    vm.stringLocals.assign(static_cast<std::size_t>(script->stringLocalCount), std::string());
    vm.execute(script, 20000);
    return 0;
}
