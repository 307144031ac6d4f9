#pragma once

#include <string_view>

namespace mrth {

// A destination for finished log lines (no line break).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(std::string_view text, int level) = 0;
};

}  // namespace mrth
