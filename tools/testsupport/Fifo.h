#pragma once
// A FIFO in place of a file, for tests of readers that must not wait on one
// (opening a FIFO to read waits for a writer). Removed when the object goes.

#include <chrono>
#include <functional>
#include <string>

namespace mrth::test {

class Fifo {
public:
    // Makes the FIFO at path (which must not exist); Made() tells.
    explicit Fifo(std::string path);
    ~Fifo();
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool Made() const { return m_made; }
    const std::string& Path() const { return m_path; }

    // Runs work on a thread of its own and answers whether it ended within
    // patience. A reader still blocked on the FIFO then is woken (its writing
    // end opened and closed, so the reader meets the end at once) and joined,
    // so a failing test still ends.
    bool EndsWithoutWaiting(const std::function<void()>& work,
                            std::chrono::milliseconds patience = std::chrono::seconds(10));

private:
    std::string m_path;
    bool m_made = false;
};

}  // namespace mrth::test
