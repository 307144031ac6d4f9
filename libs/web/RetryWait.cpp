/*
 * Keeps the wait between failed attempts and the time the next may start.
 */
#include "web/RetryWait.h"

#include <algorithm>

namespace mrth::tarnwick {

// This failure uses the current wait; the doubled one is for the next. With waits 5 and 60,
// failures in a row wait 5, 10, 20, 40, 60, 60.
std::int64_t RetryWait::fail(std::int64_t now) {
    m_retryAt = now + m_wait;
    m_wait = std::min(m_wait * 2, m_longestWait);
    return m_retryAt;
}

void RetryWait::succeed() {
    m_wait = m_firstWait;
    m_retryAt = NoWait;
}

}  // namespace mrth::tarnwick
