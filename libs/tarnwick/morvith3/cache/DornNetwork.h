#pragma once
// The network side of the cache-download client, as the client drives it.
// The implementation owns the thread "DornNetThread": it connects to one of
// its hosts, sends group requests and hands each answered record to the
// store (DornLocalCache::queueWrite), which passes it on to the client's
// completion stack. Connection events (records of type 3; status 0 for a
// connection made, else the failure) go to the completion stack directly.
// A record must not be pushed again while it is still on a stack.

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace mrth::tarnwick {

class DornLocalCache;
class DornRequestStack;
struct DornRequest;

class DornNetwork {
public:
    virtual ~DornNetwork() = default;

    // Keeps the accepted entries (each "host:port") and asks for a
    // connection. False, changing nothing, when no entry is accepted.
    [[nodiscard]] virtual bool setHosts(std::span<const std::string> hosts) = 0;
    // Asks the thread to (re)connect, unless a request already stands.
    virtual void requestConnect() = 0;
    // Logic thread: sends the record's request (its type becomes 1). A
    // request that cannot be sent goes to the completion stack with status -1.
    virtual void submit(DornRequest& record) = 0;
    // Logic thread: ends the thread; every record still open reaches the
    // completion stack with status -2.
    virtual void stop() = 0;

protected:
    DornNetwork() = default;
    DornNetwork(const DornNetwork&) = delete;
    DornNetwork& operator=(const DornNetwork&) = delete;
};

// Builds the network side over the client's completion stack and its store,
// both of which outlive it.
using DornNetworkFactory = std::function<std::unique_ptr<DornNetwork>(DornRequestStack& completions,
                                                                      DornLocalCache& store)>;

}  // namespace mrth::tarnwick
