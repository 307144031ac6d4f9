#pragma once
// A main context with the device's global caches, application time at 0.

#include "hal/render/ApplicationTime.h"
#include "hal/render/GlStateCache.h"
#include "hal/render/tests/GlTestWindow.h"

namespace mrth::render {

class GlStateTest : public GlDeviceTest {
protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        SetApplicationSeconds(0.0f);
        m_device->InitGlobalCaches({});
        ASSERT_TRUE(m_device->CreateMainContext(Params()));
    }

    GlStateCache& State() { return Main().Gl(); }

    static GLint Integer(GLenum name) {
        GLint value = 0;
        gl.GetIntegerv(name, &value);
        return value;
    }
    static bool Enabled(GLenum capability) { return gl.IsEnabled(capability) == GL_TRUE; }
};

}  // namespace mrth::render
