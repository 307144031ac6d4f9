#pragma once
// A callback registration that hands its parameter block, as a typed record,
// to a member function of its owner.

#include <cstddef>
#include <cstring>

#include "platform/os/OsSteam.h"

namespace mrth {

template <typename Owner, typename Param>
class SteamRegistration final : public os::SteamCallback {
public:
    using Handler = void (Owner::*)(const Param& param);

    SteamRegistration(Owner& owner, Handler handler) : m_owner(owner), m_handler(handler) {}

    void Run(const void* param) override {
        Param copy;
        std::memcpy(static_cast<void*>(&copy), param, sizeof(Param));
        (m_owner.*m_handler)(copy);
    }
    std::size_t ParamBytes() const override { return sizeof(Param); }

private:
    Owner& m_owner;
    const Handler m_handler;
};

}  // namespace mrth
