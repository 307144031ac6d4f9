#pragma once
// A device with its main context on llvmpipe for the library's GL tests,
// GL's own defaults restored, and capabilities with plain uniforms so tests
// can set block members directly.

#include <gtest/gtest.h>

#include "hal/render/GlDispatch.h"
#include "hal/render/tests/GlTestWindow.h"
#include "rendertest/GlDriverPin.h"
#include "tarnwick/morvith3/gpu/shaderlib/ShaderCaps.h"

namespace mrth::tarnwick::test {

class ProgramGlFixture : public render::GlDeviceTest {
protected:
    void SetUp() override {
        render::GlDeviceTest::SetUp();
        ASSERT_TRUE(m_device->CreateMainContext(Params()));
        mrth::test::KeepGlDriverLoaded();
        render::gl.Disable(GL_CULL_FACE);
        render::gl.Disable(GL_DEPTH_TEST);
        render::gl.Disable(GL_BLEND);
        render::gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_caps = ShaderCaps::FromDevice();
        m_caps.dialect.uniformBuffers = false;
    }

    ShaderCaps m_caps;
};

}  // namespace mrth::tarnwick::test
