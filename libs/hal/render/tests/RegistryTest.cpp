// The device's registry of resources and its listeners, without a context.
#include <gtest/gtest.h>

#include <vector>

#include "core/Event.h"
#include "core/Thread.h"
#include "hal/render/DeviceListener.h"
#include "hal/render/DeviceResource.h"
#include "hal/render/RenderDevice.h"

namespace mrth::render {
namespace {

// Checks the bookkeeping of RenderDevice: which resources are listed under which kind, what a
// release walk does to those lists, who hears that a device has ended, and which context a thread
// has set. Resource notes its own release in a list the test owns and can unregister itself in the
// middle of the walk; Listener counts the endings. The current device is global: Create ends the
// one before it, and Destroy leaves none. So a test has to finish with Destroy, which Registry
// does in TearDown and the lifetime tests do themselves.
class Resource : public DeviceResource {
public:
    explicit Resource(std::int32_t kind, std::vector<Resource*>* released = nullptr)
        : DeviceResource(kind), m_released(released) {}
    void ReleaseGpuObjects() override {
        if (m_released != nullptr) m_released->push_back(this);
        if (m_unregisterOnRelease) {
            GetRenderDevice()->UnregisterResource(this);
            // Read inside the walk, since the count is back to 0 once ReleaseAllResources returns.
            pendingSeen = GetRenderDevice()->PendingUnregisterCount();
        }
    }
    bool m_unregisterOnRelease = false;
    std::size_t pendingSeen = 0;

private:
    std::vector<Resource*>* m_released;
};

class Registry : public testing::Test {
protected:
    void SetUp() override { m_device = &RenderDevice::Create(); }
    // Resources local to a test body are destroyed before this runs, so they leave the registry
    // while the device still exists.
    void TearDown() override { RenderDevice::Destroy(); }
    RenderDevice* m_device = nullptr;
};

TEST_F(Registry, ListsEachResourceOnceInItsKind) {
    Resource a(0);
    Resource b(2);
    m_device->RegisterResource(&a);
    m_device->RegisterResource(&a);
    m_device->RegisterResource(&b);
    m_device->RegisterResource(nullptr);
    EXPECT_EQ(m_device->ResourcesOfKind(0), (std::vector<DeviceResource*>{&a}));
    EXPECT_EQ(m_device->ResourcesOfKind(2), (std::vector<DeviceResource*>{&b}));
    EXPECT_TRUE(m_device->ResourcesOfKind(1).empty());
    EXPECT_TRUE(a.IsRegistered());

    Resource stranger(0);
    // It has the same kind as a, so a removal that went by kind and not by identity would empty
    // list 0.
    m_device->UnregisterResource(&stranger);  // never registered
    m_device->UnregisterResource(nullptr);
    EXPECT_EQ(m_device->ResourcesOfKind(0).size(), 1u);
    m_device->UnregisterResource(&a);
    m_device->UnregisterResource(&a);  // again: nothing
    EXPECT_TRUE(m_device->ResourcesOfKind(0).empty());
    EXPECT_EQ(m_device->ResourcesOfKind(2).size(), 1u);
    EXPECT_FALSE(a.IsRegistered());
}

TEST_F(Registry, ListsKeepRegistrationOrderAcrossRemovals) {
    Resource a(1);
    Resource b(1);
    Resource c(1);
    for (Resource* r : {&a, &b, &c}) m_device->RegisterResource(r);
    // Taking out the first entry shows that the others close up in order; moving the last one into
    // the gap would give c, b.
    m_device->UnregisterResource(&a);
    EXPECT_EQ(m_device->ResourcesOfKind(1), (std::vector<DeviceResource*>{&b, &c}));
    {
        Resource d(1);
        m_device->RegisterResource(&d);
        EXPECT_EQ(m_device->ResourcesOfKind(1).size(), 3u);
    }  // a destroyed resource leaves on its own
    EXPECT_EQ(m_device->ResourcesOfKind(1), (std::vector<DeviceResource*>{&b, &c}));
}

TEST_F(Registry, ReleaseWalksKindsInOrderAndDefersUnregistering) {
    std::vector<Resource*> released;
    Resource kind3(3, &released);
    Resource first(0, &released);
    Resource second(0, &released);
    Resource leaving(1, &released);
    leaving.m_unregisterOnRelease = true;
    // Registered as kinds 3, 0, 1, 0. The walk goes by kind first, and within kind 0 by
    // registration, so first comes before second.
    for (Resource* r : {&kind3, &first, &leaving, &second}) m_device->RegisterResource(r);

    m_device->ReleaseAllResources();
    EXPECT_EQ(released, (std::vector<Resource*>{&first, &second, &leaving, &kind3}));
    EXPECT_EQ(leaving.pendingSeen, 1u);  // pending while the walk ran
    EXPECT_EQ(m_device->PendingUnregisterCount(), 0u);
    EXPECT_TRUE(m_device->ResourcesOfKind(1).empty());  // then out
    EXPECT_EQ(m_device->ResourcesOfKind(0).size(), 2u);
}

class Listener : public DeviceListener {
public:
    bool OnContextsCreated() override { return true; }
    void OnDeviceDestroyed() override { ++destroyed; }
    int destroyed = 0;
};

TEST(RenderDeviceLifetime, ANewDeviceReplacesTheOldAndListenersHearOfIt) {
    Listener listener;
    RenderDevice& first = RenderDevice::Create();
    first.AddListener(&listener);
    first.AddListener(&listener);  // listed once
    // Destroyed at the end of the test, when both devices are gone, so it must no longer count
    // itself as registered by then.
    Resource outliving(0);
    first.RegisterResource(&outliving);

    // The old device ends inside this call, so the reference first must not be used from here on.
    RenderDevice& second = RenderDevice::Create();
    EXPECT_EQ(GetRenderDevice(), &second);
    EXPECT_EQ(listener.destroyed, 1);
    // The old device let go of the resource, so destroying it later touches nothing.
    EXPECT_FALSE(outliving.IsRegistered());
    EXPECT_EQ(second.MainContext(), nullptr);
    EXPECT_FALSE(second.IsRenderThread());
    EXPECT_EQ(second.Memory().systemTier, 1u);
    EXPECT_EQ(second.Memory().gpuTier, 1u);
    EXPECT_EQ(second.VendorCode(), VendorOther);
    RenderDevice::Destroy();
    EXPECT_EQ(GetRenderDevice(), nullptr);
}

// Each thread's context is its own, and a later device (perhaps at the same
// address) never takes up a context a thread set under an ended one.
TEST(RenderDeviceLifetime, ThreadContextsAreEachThreadsAndEndWithTheirDevice) {
    int mainSlot = 0;
    int otherSlot = 0;
    // Only the identity of these two pointers matters. They point at ints and must never be
    // followed.
    auto* const mainContext = reinterpret_cast<ImmediateRenderContext*>(&mainSlot);
    auto* const otherContext = reinterpret_cast<ImmediateRenderContext*>(&otherSlot);
    RenderDevice* first = &RenderDevice::Create();
    first->SetThreadContext(mainContext);

    // The events fix the order: the other thread sets its context, this thread replaces the
    // device, and only then does the other thread look again.
    Event set, replaced, checked;
    // Each of the three starts at something other than its expected result, so a value that was
    // never written fails its check.
    ImmediateRenderContext* seenBefore = mainContext;
    ImmediateRenderContext* seenOwn = nullptr;
    ImmediateRenderContext* seenAfter = otherContext;
    Thread other;
    ASSERT_TRUE(other.Start("context owner", [&] {
        seenBefore = first->ThreadContext();
        first->SetThreadContext(otherContext);
        seenOwn = first->ThreadContext();
        set.Set();
        replaced.Wait();
        // The device is fetched anew, because first points to one that has ended by now.
        seenAfter = GetRenderDevice()->ThreadContext();
        checked.Set();
    }));
    set.Wait();
    EXPECT_EQ(first->ThreadContext(), mainContext);
    RenderDevice& second = RenderDevice::Create();
    EXPECT_EQ(second.ThreadContext(), nullptr);
    replaced.Set();
    checked.Wait();
    ASSERT_TRUE(other.Join());
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_EQ(seenOwn, otherContext);
    EXPECT_EQ(seenAfter, nullptr);
    second.SetThreadContext(mainContext);
    EXPECT_EQ(second.ThreadContext(), mainContext);
    second.SetThreadContext(nullptr);
    EXPECT_EQ(second.ThreadContext(), nullptr);
    RenderDevice::Destroy();
}

}  // namespace
}  // namespace mrth::render
