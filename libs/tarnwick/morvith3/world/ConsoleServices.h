#pragma once
// What the game client calls of the developer console: its tick, the notice
// of the states it follows, its drawing while open, the lines it prints and
// queues, its history file and its input listener. Texts are UTF-8.
//
// The bodies here are a console that never opens, for the tests of the
// client alone; the program installs the client console.

#include <cstdint>
#include <string>

#include "platform/FilePath.h"

namespace mrth::tarnwick {

namespace input {
class InputListener;
}

class ConsoleServices {
public:
    virtual ~ConsoleServices() = default;

    virtual void tick() {}
    // Entering game state 10 or 30.
    virtual void notifyState(std::int32_t) {}
    virtual bool isOpen() const { return false; }
    // Drawn at the end of a frame while open.
    virtual void draw() {}
    // A line printed at a level (2 for chat of type 99, 1 for scripts).
    virtual void print(std::int32_t /*level*/, const std::string& /*text*/) {}
    // A command line to run in its turn (Client::runConsoleCommand).
    virtual void queueLine(const std::string& /*line*/) {}
    // Where the command history is kept; read once by Client::init.
    virtual void loadHistory(const FilePath& /*folder*/, const std::string& /*fileName*/) {}
    // Offered every input event first; null for none. Lives as long as the
    // console.
    virtual input::InputListener* inputListener() { return nullptr; }
    // Lets go of what it holds at the loop's end.
    virtual void stop() {}
};

}  // namespace mrth::tarnwick
