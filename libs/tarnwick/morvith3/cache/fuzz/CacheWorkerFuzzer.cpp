// Hostile downloads through the cache worker task's checks. The first byte
// selects the path:
//   0: an archive index response through the worker task's checks
//   1: a group response through the task's checks (unpacking, chunk layout,
//      image packing)
//   2: the same group as an HTTP download's body
// The byte after it sets the check's options (file count, kind, flags); the
// checks' CRC and digest are made right for the response, so the fuzzer gets
// past them to what they guard.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "cachebuilder/SignedMasterIndex.h"
#include "core/Crc32.h"
#include "core/TaskScheduler.h"
#include "tarnwick/morvith3/cache/DornHttpClient.h"
#include "tarnwick/morvith3/cache/DornWorkerTask.h"
#include "tarnwick/morvith3/cache/PooledBuffer.h"
#include "tarnwick/morvith3/cache/fuzz/FuzzInput.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "web/HttpRequest.h"

namespace {

using namespace mrth;
using namespace mrth::tarnwick;

std::vector<std::uint8_t> Digest(std::span<const std::uint8_t> bytes) {
    const auto digest = test::WhirlpoolOf(bytes);
    return {digest.begin(), digest.end()};
}

std::int32_t CrcOf(std::span<const std::uint8_t> bytes) {
    return static_cast<std::int32_t>(Crc32(bytes.data(), bytes.size()));
}

// A task whose replies are taken and dropped.
struct Task {
    Task() : task(std::make_shared<DornWorkerTask>(Settings())) {
        task->setReplyHandler([](const std::shared_ptr<Buffer>&) {});
    }
    ~Task() { TaskScheduler::Instance().DrainPostedJobs(task.get()); }
    static DornTaskSettings Settings() {
        DornTaskSettings settings;
        settings.limits = fuzz::Limits();
        return settings;
    }
    std::shared_ptr<DornWorkerTask> task;
};

void FuzzIndex(std::uint8_t options, std::span<const std::uint8_t> response) {
    Task task;
    const std::vector<std::uint8_t> digest =
        options & 1 ? Digest(response) : std::vector<std::uint8_t>{};
    task.task->onIndexReceived(options >> 1, fuzz::Copy(response),
                               DornWorkerTask::makeIndexPayload(CrcOf(response), digest));
}

// The payload of a group request whose checks the response passes: the CRC
// and digest cover the container, before the two version bytes.
std::vector<std::uint8_t> GroupPayload(std::uint8_t options, std::span<const std::uint8_t> response,
                                       bool http) {
    // Bits: 0-1 file count (1, 2, 3, 40), 2-3 kind (0 to 3), 4 keep packed,
    // 5 digest, 6 urgent, 7 (HTTP) no trailing bytes.
    static constexpr std::int32_t FileCounts[] = {1, 2, 3, 40};
    const auto container =
        response.first(response.size() - std::min<std::size_t>(response.size(), 2));
    const std::vector<std::uint8_t> digest =
        options & 0x20 ? Digest(container) : std::vector<std::uint8_t>{};
    return DornWorkerTask::makeGroupPayload(FileCounts[options & 3], (options >> 2) & 3, http,
                                            CrcOf(container), (options & 0x10) != 0, digest);
}

void FuzzGroup(std::uint8_t options, std::span<const std::uint8_t> response) {
    Task task;
    task.task->onGroupReceived(5, 9, fuzz::Copy(response), GroupPayload(options, response, false),
                               (options & 0x40) != 0);
}

void FuzzHttpGroup(std::uint8_t options, std::span<const std::uint8_t> body) {
    Task task;
    DornHttpRequest request;
    request.m_archive = 5;
    request.m_group = 9;
    request.m_urgent = (options & 0x40) != 0;
    request.m_trailingZeros = options & 0x80 ? 0 : 2;
    request.m_onSuccess = [&task](std::int32_t archive, std::int32_t group,
                                  const std::shared_ptr<Buffer>& response,
                                  const std::vector<std::uint8_t>& payload, bool urgent) {
        task.task->onGroupReceived(archive, group, response, payload, urgent);
    };
    request.m_onFailure = [](std::int32_t, std::int32_t, bool) {};
    // A finished transfer, as the request leaves it: the body, then the
    // trailing zero bytes it was asked for.
    request.m_request =
        std::make_unique<HttpRequest>(static_cast<std::uint64_t>(request.m_trailingZeros));
    request.m_request->m_contentType = DornHttpClient::GroupContentType;
    request.m_request->m_body.assign(body.begin(), body.end());
    request.m_request->m_body.resize(body.size() +
                                     static_cast<std::size_t>(request.m_trailingZeros));
    request.m_request->m_state.store(HttpRequest::Done);
    request.m_payload = GroupPayload(options, request.m_request->m_body, true);
    request.poll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t options = data[1];
    const std::span<const std::uint8_t> rest(data + 2, size - 2);
    switch (data[0] % 3) {
        case 0:
            FuzzIndex(options, rest);
            break;
        case 1:
            FuzzGroup(options, rest);
            break;
        default:
            FuzzHttpGroup(options, rest);
            break;
    }
    return 0;
}
