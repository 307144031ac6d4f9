#pragma once
// One request as the test server received it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mrth::test {

struct RecordedHttpRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // the target without its query
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
    std::string body;
    bool tls = false;

    // The first header of that name (any case); empty when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

}  // namespace mrth::test
