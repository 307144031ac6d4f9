#pragma once
// A device with its main context on llvmpipe, for linking and drawing the
// render device's own programs.

#include <gtest/gtest.h>

#include <string>

#include "hal/render/DeviceCapabilities.h"
#include "hal/render/GlDispatch.h"
#include "hal/render/PrimShaderTexts.h"
#include "hal/render/ShaderUtils.h"
#include "hal/render/tests/GlTestWindow.h"
#include "rendertest/ShaderGlHarness.h"
#include "rendertest/GlDriverPin.h"

namespace mrth::render {

class ShaderProgramGlTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        ASSERT_TRUE(m_device->CreateMainContext(Params()));
        mrth::test::KeepGlDriverLoaded();
        // These tests drive GL directly: back to GL's own defaults from the
        // context's first presets.
        gl.Disable(GL_CULL_FACE);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_BLEND);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_dialect = GlslDialect::FromCaps(m_device->Caps());
    }

    // The linked program, or 0 with the failure recorded.
    GLuint Link(const StageTexts& texts, const VertexLayout& layout) {
        std::string log;
        const GLuint program = test::LinkProgram(texts.vertex, texts.fragment, layout, log);
        EXPECT_NE(program, 0u) << log;
        return program;
    }

    void ExpectNoGlError() { EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    GlslDialect m_dialect;
};

}  // namespace mrth::render
