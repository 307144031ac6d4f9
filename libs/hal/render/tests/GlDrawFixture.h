#pragma once
// A main context for draw tests: the GL driver stays loaded to the end of
// the process, and programs are built on the calling thread unless a test
// says otherwise.

#include "hal/render/tests/GlStateFixture.h"
#include "rendertest/GlDriverPin.h"

namespace mrth::render {

class GlDrawTest : public GlStateTest {
protected:
    void SetUp() override {
        GlStateTest::SetUp();
        if (HasFatalFailure()) return;
        mrth::test::KeepGlDriverLoaded();
        m_device->MutableCaps().asyncProgramCreation = false;
    }
};

}  // namespace mrth::render
