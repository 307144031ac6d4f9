#pragma once
// A hidden window with a render device whose contexts go through a counting
// layer over SDL's, for the tests that run on Mesa under Xvfb.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hal/render/ImmediateRenderContext.h"
#include "hal/render/RenderDevice.h"
#include "platform/os/OsGlWindow.h"
#include "rendertest/CountingGlContextLayer.h"
#include "rendertest/GlDriverPin.h"

namespace mrth::render {

class GlDeviceTest : public testing::Test {
protected:
    static constexpr int WindowSize = 64;

    void SetUp() override {
        std::string error;
        m_window = os::OsGlWindow::CreateHidden(m_windowSide, m_windowSide, {}, error);
        ASSERT_NE(m_window, nullptr) << error;
        m_device = &RenderDevice::Create();
        m_device->SetGlPlatform(m_layer, &LoadGlEntryPointsWithGlew);
    }

    void TearDown() override {
        mrth::test::KeepGlDriverLoaded();
        RenderDevice::Destroy();
        m_window.reset();
    }

    ContextParams Params() const {
        ContextParams params;
        params.width = m_windowSide;
        params.height = m_windowSide;
        params.window = m_window->Handle();
        return params;
    }

    ImmediateRenderContext& Main() { return *m_device->MainContext(); }

    mrth::test::CountingGlContextLayer m_layer{os::SdlGlContextLayer()};
    std::unique_ptr<os::OsGlWindow> m_window;
    RenderDevice* m_device = nullptr;
    int m_windowSide = WindowSize;  // set before SetUp
};

}  // namespace mrth::render
