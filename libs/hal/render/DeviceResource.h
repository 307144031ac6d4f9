#pragma once
// Base of every object registered with the render device, by kind (0..3).
// An ImmediateRenderContext is one, of kind 1.

#include <cstdint>

namespace mrth::render {

constexpr std::int32_t DeviceResourceKindCount = 4;

class DeviceResource {
public:
    explicit DeviceResource(std::int32_t kind) : m_kind(kind) {}
    // Leaves the device's registry when still registered.
    virtual ~DeviceResource();
    DeviceResource(const DeviceResource&) = delete;
    DeviceResource& operator=(const DeviceResource&) = delete;

    // Lets go of GL objects before the context goes away.
    virtual void ReleaseGpuObjects() {}
    virtual void OnBackBufferResized(std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height) {
        (void)x, (void)y, (void)width, (void)height;
    }

    std::int32_t Kind() const { return m_kind; }
    bool IsRegistered() const { return m_registered; }

private:
    friend class RenderDevice;
    bool m_registered = false;
    std::int32_t m_kind = 0;
};

}  // namespace mrth::render
