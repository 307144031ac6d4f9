#pragma once
// One of the client's text templates: fills markers of a text with client
// values (the account id, ...).

#include <string>
#include <string_view>

namespace mrth::tarnwick {

class TextTemplate {
public:
    virtual ~TextTemplate() = default;
    // The expanded text into out; false when a marker cannot be filled (out
    // is then unspecified).
    [[nodiscard]] virtual bool expand(std::string_view text, std::string& out) const = 0;
};

}  // namespace mrth::tarnwick
