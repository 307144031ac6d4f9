#pragma once
// Which addresses the client hands to a browser or the platform overlay.

#include <string_view>

namespace mrth {

// Only "http://" and "https://" addresses, exact bytes.
inline bool IsWebAddress(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace mrth
