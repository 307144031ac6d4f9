#include "web/UserIdTemplate.h"

#include "core/StringUtils.h"

namespace mrth::tarnwick {

bool UserIdTemplate::expand(std::string_view text, std::uint64_t accountId, std::string& out) {
    const std::size_t marker = text.find(Marker);
    if (marker == std::string_view::npos) {
        out.assign(text);
        return true;
    }
    if (accountId == NoAccount) return false;
    const std::string_view after = text.substr(marker + Marker.size());
    // As "%.*s%llu%s" would write it, without a limit on the text's length.
    AssignFormat(out, "%llu", static_cast<unsigned long long>(accountId));
    out.insert(0, text.substr(0, marker));
    out.append(after);
    return true;
}

}  // namespace mrth::tarnwick
