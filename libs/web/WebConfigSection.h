#pragma once
// One section of the web configuration document: plain settings, numbered
// start parameters and loader messages. A key that comes again replaces the
// earlier value.

#include <string>
#include <unordered_map>

namespace mrth::tarnwick {

struct WebConfigSection {
    std::string name;
    // key exactly as written (case kept) -> value as written
    std::unordered_map<std::string, std::string> m_settings;
    // "param" lines: parameter id text -> value
    std::unordered_map<std::string, std::string> m_params;
    // "msg" lines: lower-cased name -> text with "\\" and "\n" decoded
    std::unordered_map<std::string, std::string> m_messages;
};

}  // namespace mrth::tarnwick
