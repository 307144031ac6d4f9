#pragma once
// The set of 17 built-in primitive programs (PrimShaderTexts.h), made once
// after the main context exists and registered with the device as a
// resource of kind 1. Index 0..16 never changes; a program whose capability
// is missing stays empty.
//
// Written over the program class, which gives what the set uses of it:
//   explicit Program(std::string name)
//   bool CreateFromSourceString(std::string vertex, std::string fragment,
//                               const VertexAttributeDesc* attributes,
//                               std::size_t count, std::uint8_t flags)
//   void SetName(std::string name)
//   void Release()
// The device's ShaderProgram is that class; tests use a recording one.
//
// The set is touched only by the thread that creates and destroys it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "hal/render/DeviceCapabilities.h"
#include "hal/render/DeviceResource.h"
#include "hal/render/PrimShaderTexts.h"
#include "hal/render/RenderDevice.h"
#include "hal/render/ShaderProgram.h"

namespace mrth::render {

constexpr std::int32_t PrimShaderResourceKind = 1;

template <typename Program>
class BasicPrimShaderSet final : public DeviceResource {
public:
    BasicPrimShaderSet() : DeviceResource(PrimShaderResourceKind) {
        for (auto& program : m_programs) program = std::make_unique<Program>(std::string());
    }

    // Releases every program, destroys them from the last to the first, then
    // (in DeviceResource) leaves the device's registry once.
    ~BasicPrimShaderSet() override {
        for (auto& program : m_programs) program->Release();
        for (std::size_t i = m_programs.size(); i-- > 0;) m_programs[i].reset();
    }

    // Builds and compiles every program the device supports, asynchronously
    // where the device compiles programs on worker threads. True when each
    // program built was created; the others are still built on a failure.
    // False without a device.
    [[nodiscard]] bool Create() {
        const RenderDevice* const device = GetRenderDevice();
        return device != nullptr && Create(device->Caps());
    }

    [[nodiscard]] bool Create(const DeviceCapabilities& caps) {
        const GlslDialect dialect = GlslDialect::FromCaps(caps);
        const std::uint8_t flags = PrimShaderTexts::CompileFlags(caps);
        bool result = true;
        for (std::int32_t index = 0; index < PRIM_SHADER_COUNT; ++index) {
            if (!PrimShaderTexts::IsAvailable(index, caps)) continue;
            StageTexts texts = PrimShaderTexts::Build(index, dialect);
            const auto attributes = PrimShaderTexts::Attributes(PrimShaderTexts::LayoutOf(index));
            Program& program = Get(index);
            const bool created =
                program.CreateFromSourceString(std::move(texts.vertex), std::move(texts.fragment),
                                               attributes.data(), attributes.size(), flags);
            result = result && created;
            SetProgramName(program, PrimShaderTexts::Name(index));
        }
        return result;
    }

    Program& Get(std::int32_t index) { return *m_programs[static_cast<std::size_t>(index)]; }

    static void SetProgramName(Program& program, const char* name) { program.SetName(name); }

private:
    std::array<std::unique_ptr<Program>, PRIM_SHADER_COUNT> m_programs;
};

// The device's set, made by the application once the main context exists.
using PrimShaderSet = BasicPrimShaderSet<ShaderProgram>;

}  // namespace mrth::render
