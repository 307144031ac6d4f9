#pragma once
// One named setting of a preference set: the base of every item kind. The
// name is the key in the preference file and on the console, written with
// its case and looked up without it.

#include <cstdint>
#include <string>
#include <string_view>

namespace mrth::tarnwick {

class PreferenceSet;

class Preference {
public:
    // Console flags.
    static constexpr std::int32_t ConsoleCannotSet = 1 << 0;
    static constexpr std::int32_t ConsoleHidden = 1 << 1;

    // Joins the owner's name registry. name is static text that outlives the item.
    Preference(PreferenceSet& owner, const char* name, std::int32_t flags);
    virtual ~Preference() = default;
    Preference(const Preference&) = delete;
    Preference& operator=(const Preference&) = delete;

    // Takes a deferred value whose time has come (without the change callback).
    virtual void applyDue() = 0;
    // Converts the text and sets it (notifying); false when the text or the
    // value is refused, and the item then keeps its value.
    [[nodiscard]] virtual bool parse(std::string_view text) = 0;
    // The value as the preference file and the console write it.
    virtual std::string format() = 0;
    // "<name> <col=colour>value</col>", with the range for ranged kinds.
    virtual std::string describe(std::uint32_t colour) = 0;
    // Calls the change callback with the value, when one is bound.
    virtual void notify() = 0;

    PreferenceSet& owner() const { return m_owner; }
    const char* name() const { return m_name; }
    std::int32_t flags() const { return m_flags; }

protected:
    // The owner's onAccess and markChanged hooks for this item.
    void accessed();
    void changed();

private:
    PreferenceSet& m_owner;
    const char* m_name;
    std::int32_t m_flags;
};

}  // namespace mrth::tarnwick
