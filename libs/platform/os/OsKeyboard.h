#pragma once
// Keys by position. The host reports where a key sits on the keyboard; the
// input code speaks Windows virtual-key codes, so each position gets the
// code of the key at that place on a US keyboard, whatever the layout.

namespace mrth::os {

// The virtual-key code of the host's key position, 0 for a position without
// one. With num lock off the keypad digits and point give the navigation
// keys they double as.
int VirtualKeyForScancode(int scancode, bool numLock);

// Whether the Enter key (either one) is down now; reads the host's
// keyboard state after taking in its pending events.
bool IsEnterKeyDown();

}  // namespace mrth::os
