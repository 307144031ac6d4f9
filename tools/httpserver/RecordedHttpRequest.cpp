/*
 * Both lookups scan the headers in arrival order, so the first of several duplicates wins;
 * HasHeader tells an empty value from an absent header.
 */
#include "httpserver/RecordedHttpRequest.h"

#include "core/StringUtils.h"

namespace mrth::test {

std::string RecordedHttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoreCase(key, name)) return value;
    }
    return std::string();
}

bool RecordedHttpRequest::HasHeader(std::string_view name) const {
    for (const auto& header : headers) {
        if (EqualsIgnoreCase(header.first, name)) return true;
    }
    return false;
}

}  // namespace mrth::test
