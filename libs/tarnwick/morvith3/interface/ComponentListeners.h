#pragma once
// The 36 listener lists of a component and the three trigger lists. The
// first eighteen come from the newer interface format, in file order; the
// rest are set by script ops only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "tarnwick/morvith3/interface/ScriptValue.h"

namespace mrth::tarnwick {

enum class Listener : std::uint8_t {
    OnLoad,
    OnMouseOver,
    OnMouseLeave,
    OnTargetLeave,
    OnTargetEnter,
    OnVarTransmit,
    OnInvTransmit,
    OnStatTransmit,
    OnTimer,
    OnOp,
    OnMouseRepeat,
    OnClick,
    OnClickRepeat,
    OnRelease,
    OnHold,
    OnDrag,
    OnDragComplete,
    OnScroll,
    // Script ops only from here on.
    OnChatTransmit,
    OnKey,
    Listener1420,
    OnFriendTransmit,
    OnMiscTransmit,
    Listener1423,  // tree listeners of kind 23
    OnSubChange,   // tree listeners of kind 24
    Listener1425,
    Listener1426,
    OnResize,
    Listener1428,
    Listener1429,
    Listener1430,
    Listener1431,
    Listener1432,  // tree listeners of kind 26
    Listener1433,
    Listener1434,
    OnTargetUse,
};

inline constexpr std::size_t ListenerCount = 36;
inline constexpr std::size_t FileListenerCount = 18;

enum class Trigger : std::uint8_t { VarTransmit, InvTransmit, StatTransmit };
inline constexpr std::size_t TriggerCount = 3;

// The change stamp of a kind that has not changed, and the stamp a new
// component starts from: below every stamp a change is given (the logged-in
// cycle, -1 before the first), so a component that comes after a change,
// however early in the session, still hears of it on its first pass.
inline constexpr std::int32_t NoChangeStamp = std::numeric_limits<std::int32_t>::min();

using ListenerList = std::vector<ScriptValue>;
using TriggerList = std::vector<std::int32_t>;

}  // namespace mrth::tarnwick
