// With Mesa held to GL 3.3 the version loop settles on 3.3.
#include <gtest/gtest.h>

#include "hal/render/tests/GlTestWindow.h"

namespace mrth::render {
namespace {

TEST_F(GlDeviceTest, DriverHeldTo33SettlesOn33) {
    ASSERT_TRUE(m_device->CreateMainContext(Params()));
    EXPECT_EQ(Main().Gl().Major(), 3);
    EXPECT_EQ(Main().Gl().Minor(), 3);
    EXPECT_EQ(m_device->Caps().glMajor, 3);
    EXPECT_EQ(m_device->Caps().glMinor, 3);
    // Legacy context, seven refused requests (4.6 to 4.0), then 3.3.
    EXPECT_EQ(m_layer.creates, 9);
    EXPECT_FALSE(m_device->Caps().textureStorage);  // needs 4.x
}

}  // namespace
}  // namespace mrth::render
