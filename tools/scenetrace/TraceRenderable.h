#pragma once
// A renderable known by its name, for traces; it has no model, so a real
// model renderer draws nothing for it.

#include <memory>
#include <string>

#include "tarnwick/morvith3/model/Renderable.h"

namespace mrth::test {

class TraceRenderable final : public tarnwick::Renderable {
public:
    explicit TraceRenderable(std::string name, std::int32_t modelHeight = 0)
        : m_name(std::move(name)) {
        m_modelHeight = modelHeight;
    }
    static std::shared_ptr<TraceRenderable> make(std::string name, std::int32_t modelHeight = 0) {
        return std::make_shared<TraceRenderable>(std::move(name), modelHeight);
    }

    std::shared_ptr<tarnwick::Model> getModel() override { return nullptr; }
    bool isModel() const override { return false; }
    bool isModelData() const override { return false; }
    bool isDynamicObject() const override { return false; }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

}  // namespace mrth::test
