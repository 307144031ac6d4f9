#pragma once
// The application's receiver of crash reports. The application object
// installs it when it is constructed; it is never cleared. Without one the
// crash handler reports nothing.
//
// OnCrash runs on the failing thread, mostly inside the crash handler's
// signal handler with the crash lock held: it must not wait for other
// threads, and sends nothing over the network.

#include <exception>

namespace mrth {

class CrashReport;

class CrashListener {
public:
    virtual ~CrashListener() = default;
    // An exception caught where the program cannot go on; its what() is the text.
    virtual void OnException(const std::exception& exception) = 0;
    virtual void OnCrash(CrashReport& report) = 0;
};

CrashListener* CurrentCrashListener();
void SetCrashListener(CrashListener* listener);

}  // namespace mrth
