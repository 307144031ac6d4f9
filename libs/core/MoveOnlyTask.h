#pragma once
// A callable taking no arguments that may own move-only state (a packaged
// task, a unique pointer). Small callables live inside the object; larger
// ones on the heap.

#include <functional>
#include <type_traits>
#include <utility>

#include "core/InlineFunction.h"

namespace mrth {

class MoveOnlyTask : public InlineFunction<void(), 32> {
public:
    MoveOnlyTask() = default;

    template <class Callable>
    requires(!std::is_same_v<std::decay_t<Callable>, MoveOnlyTask> &&
             std::is_invocable_v<std::decay_t<Callable>&>)
    explicit MoveOnlyTask(Callable&& callable)
        : InlineFunction(std::forward<Callable>(callable)) {}

    // An empty task raises the standard bad-function-call error.
    void operator()() {
        if (!*this) throw std::bad_function_call();
        InlineFunction::operator()();
    }
};

}  // namespace mrth
