#pragma once
// A log sink for tests that keeps every line written while it is attached
// (logging is switched on for that time).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/LogManager.h"
#include "core/LogSink.h"

namespace mrth::test {

class CapturedLog final : public LogSink {
public:
    static std::shared_ptr<CapturedLog> Attach() {
        auto sink = std::make_shared<CapturedLog>();
        LogManager::Instance().AddSink(sink);
        LogManager::Instance().SetEnabled(true);
        return sink;
    }
    static void Detach(const std::shared_ptr<CapturedLog>& sink) {
        LogManager::Instance().SetEnabled(false);
        LogManager::Instance().RemoveSink(sink);
    }
    void Write(std::string_view text, int) override { lines.emplace_back(text); }
    std::size_t Count(std::string_view part) const {
        std::size_t count = 0;
        for (const std::string& line : lines) count += line.find(part) != std::string::npos;
        return count;
    }

    std::vector<std::string> lines;
};

}  // namespace mrth::test
