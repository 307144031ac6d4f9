#include "testsupport/FileSizeLimit.h"

#include <csignal>

namespace mrth::test {

FileSizeLimit::FileSizeLimit(std::uint64_t maxFileBytes) {
    if (::getrlimit(RLIMIT_FSIZE, &m_before) != 0) return;
    // Past the limit the kernel sends SIGXFSZ, which would end the process;
    // ignored, the write fails instead.
    m_signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = m_before;
    limited.rlim_cur = static_cast<rlim_t>(maxFileBytes);
    m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    if (!m_set) std::signal(SIGXFSZ, m_signalBefore);
}

FileSizeLimit::~FileSizeLimit() {
    if (!m_set) return;
    (void)::setrlimit(RLIMIT_FSIZE, &m_before);
    std::signal(SIGXFSZ, m_signalBefore);
}

}  // namespace mrth::test
