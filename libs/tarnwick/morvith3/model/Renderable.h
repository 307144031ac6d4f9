#pragma once
// The base of everything the scene can hold: a model height and four
// queries that tell what the object is.

#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class Model;

inline constexpr std::int32_t DefaultModelHeight = 1000;

class Renderable {
public:
    virtual ~Renderable() = default;

    // The drawable model of the object, empty when it has none.
    virtual std::shared_ptr<Model> getModel() = 0;
    virtual bool isModel() const = 0;
    virtual bool isModelData() const = 0;
    virtual bool isDynamicObject() const = 0;

    std::int32_t m_modelHeight = DefaultModelHeight;

protected:
    Renderable() = default;
    Renderable(const Renderable&) = default;
    Renderable& operator=(const Renderable&) = default;
};

}  // namespace mrth::tarnwick
