#pragma once
// A host without a client behind it: no variables, no components, no
// reports. For running scripts on their own (fuzzing, benchmarks).

#include <string>
#include <vector>

#include "tarnwick/morvith3/script/ScriptHost.h"

namespace mrth::tarnwick {

class NullScriptHost : public ScriptHost {
public:
    void applyVarpClientCode(std::int32_t) override {}
    bool serverVarInt(std::int32_t, std::int32_t&) const override { return false; }
    PersistentClientVars* clientVars() override { return nullptr; }
    const ComponentHandle& getComponentChild(std::int32_t, std::int32_t) override {
        return emptyComponentHandle();
    }
    bool loadInterface(std::int32_t) override { return false; }
    const std::vector<ComponentHandle>& components(std::int32_t) override { return m_none; }
    void componentOp(std::int32_t, const ComponentHandle&, std::int32_t) override {}
    void closeModalInterfaces() override {}
    bool errorReportingEnabled() const override { return false; }
    void reportError(const std::string&) override {}

private:
    std::vector<ComponentHandle> m_none;
};

}  // namespace mrth::tarnwick
