#include "testsupport/Fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <utility>

namespace mrth::test {

Fifo::Fifo(std::string path) : m_path(std::move(path)) {
    m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
}

Fifo::~Fifo() {
    if (m_made) ::unlink(m_path.c_str());
}

bool Fifo::EndsWithoutWaiting(const std::function<void()>& work,
                              std::chrono::milliseconds patience) {
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread worker([&] {
        work();
        ended.set_value();
    });
    const bool inTime = done.wait_for(patience) == std::future_status::ready;
    // A writer that comes and goes releases a reader blocked in open(); one
    // blocked in read() then reads the end. Repeated until the work ends, in
    // case the reader opens the FIFO again.
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    worker.join();
    return inTime;
}

}  // namespace mrth::test
