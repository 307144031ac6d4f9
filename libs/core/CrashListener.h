#pragma once
// The application's receiver of crash reports. The application object
// installs it when it is constructed; it is never cleared.

#include <exception>

namespace mrth {

class CrashReport;

class CrashListener {
public:
    virtual ~CrashListener() = default;
    virtual void OnException(const std::exception& exception) = 0;
    virtual void OnCrash(CrashReport& report) = 0;
};

CrashListener* CurrentCrashListener();
void SetCrashListener(CrashListener* listener);

}  // namespace mrth
