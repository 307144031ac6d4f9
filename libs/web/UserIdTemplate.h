#pragma once
// The text template that puts the logged-in account id into a text.

#include <cstdint>
#include <string>
#include <string_view>

#include "web/TextTemplate.h"

namespace mrth::tarnwick {

class UserIdTemplate final : public TextTemplate {
public:
    static constexpr std::uint64_t NoAccount = ~std::uint64_t{0};
    static constexpr std::string_view Marker = "%userid%";

    // The template of the client's account: accountId is read at every
    // expansion (it changes at login) and must outlive the template; null
    // counts as no account.
    explicit UserIdTemplate(const std::uint64_t* accountId = nullptr) : m_accountId(accountId) {}

    [[nodiscard]] bool expand(std::string_view text, std::string& out) const override {
        return expand(text, m_accountId != nullptr ? *m_accountId : NoAccount, out);
    }

    // A text holding the marker gets its first one replaced by the account id
    // in decimal; with no account (NoAccount) nothing is written and the
    // answer is false. A text without the marker is copied unchanged.
    [[nodiscard]] static bool expand(std::string_view text, std::uint64_t accountId,
                                     std::string& out);

private:
    const std::uint64_t* m_accountId;
};

}  // namespace mrth::tarnwick
