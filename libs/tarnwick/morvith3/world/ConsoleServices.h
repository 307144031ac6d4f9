#pragma once
// What the game states and the drawing call of the developer console: its
// tick, the notice of the states it follows, and its drawing while open.
//
// The bodies here are the seam until the console library exists: a console
// that never opens.

#include <cstdint>
#include <string>

namespace mrth::tarnwick {

class ConsoleServices {
public:
    virtual ~ConsoleServices() = default;

    virtual void tick() {}
    // Entering game state 10 or 30.
    virtual void notifyState(std::int32_t) {}
    virtual bool isOpen() const { return false; }
    // Drawn while open: the background, the input line when there is one,
    // then the text.
    virtual void draw() {}
    // A line printed at a level (2 for chat of type 99).
    virtual void print(std::int32_t /*level*/, const std::string& /*text*/) {}
    // Lets go of what it holds at the loop's end.
    virtual void stop() {}
};

}  // namespace mrth::tarnwick
