#pragma once
// A main context with the device's global caches, application time at 0;
// run directly by the test thread unless a fixture asks for a render thread.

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
        ContextParams params = Params();
        params.threaded = m_threaded;
        ASSERT_TRUE(m_device->CreateMainContext(params));
    }

    GlStateCache& State() { return Main().Gl(); }

    static GLint Integer(GLenum name) {
        GLint value = 0;
        gl.GetIntegerv(name, &value);
        return value;
    }
    static bool Enabled(GLenum capability) { return gl.IsEnabled(capability) == GL_TRUE; }

    bool m_threaded = false;  // set before SetUp
};

}  // namespace mrth::render
