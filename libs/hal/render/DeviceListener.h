#pragma once
// Objects told about the device's contexts and its end.

namespace mrth::render {

class DeviceListener {
public:
    virtual ~DeviceListener() = default;
    // After the worker threads' contexts were made.
    virtual bool OnContextsCreated() = 0;
    // From the device's destructor, before anything is torn down.
    virtual void OnDeviceDestroyed() = 0;
};

}  // namespace mrth::render
