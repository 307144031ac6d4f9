#pragma once
// A unit of work handed to the main thread: a callable invoked once with the
// application, kept inline when small (queueing a lambda allocates nothing).

#include "core/InlineFunction.h"

namespace mrth {

class Application;

class MainThreadTask : public InlineFunction<void(Application&), 128> {
public:
    using InlineFunction::InlineFunction;
    MainThreadTask() = default;

    // Runs the task; an empty task does nothing.
    void operator()(Application& application) {
        if (*this) InlineFunction::operator()(application);
    }
};

}  // namespace mrth
