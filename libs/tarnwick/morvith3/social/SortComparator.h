#pragma once
// The sort orders scripts build for a user list: a chain of comparators,
// each consulted when the ones before it find two entries equal. A terminal
// comparator always decides, so nothing appended after it is ever used; a
// chainable one decides only when its own criterion tells the entries apart.
// Ascending (the script's flag 1) puts smaller values, earlier names or the
// favoured entries first; otherwise the order is reversed.
//
// The chain is walked, appended to and destroyed in loops, so a script
// that chains thousands of comparators costs time, never stack.
//
// Logic thread only.

#include <cstdint>
#include <memory>
#include <utility>

#include "tarnwick/morvith3/social/SocialListHost.h"

namespace mrth::tarnwick {

template <class Entry>
class SortComparator {
public:
    enum class Link { Terminal, Chainable };

    virtual ~SortComparator() {
        std::unique_ptr<SortComparator> next = std::move(m_next);
        while (next) next = std::move(next->m_next);
    }
    SortComparator(const SortComparator&) = delete;
    SortComparator& operator=(const SortComparator&) = delete;

    // Negative when a comes before b, positive after, 0 when no link of
    // the chain tells them apart.
    std::int32_t compare(const Entry& a, const Entry& b) const {
        for (const SortComparator* link = this; link != nullptr; link = link->m_next.get()) {
            std::int32_t result = 0;
            if (link->decide(a, b, result)) return result;
        }
        return 0;
    }
    // Joins the comparator at the end of the chain; dropped when the chain
    // ends in a terminal comparator.
    void append(std::unique_ptr<SortComparator> comparator) {
        SortComparator* link = this;
        while (link->m_link == Link::Chainable && link->m_next) link = link->m_next.get();
        if (link->m_link == Link::Chainable) link->m_next = std::move(comparator);
    }
    const SortComparator* next() const { return m_next.get(); }
    SortComparator* next() { return m_next.get(); }

protected:
    SortComparator(Link link, bool ascending) : m_link(link), m_ascending(ascending) {}
    // This link's answer in result; false to let the next link decide.
    virtual bool decide(const Entry& a, const Entry& b, std::int32_t& result) const = 0;

    bool ascending() const { return m_ascending; }
    // -1, 0 or 1 for a numeric criterion in the link's direction.
    std::int32_t byNumber(std::int64_t a, std::int64_t b) const {
        const std::int64_t difference = m_ascending ? a - b : b - a;
        return difference < 0 ? -1 : difference > 0 ? 1 : 0;
    }
    std::int32_t byName(const Entry& a, const Entry& b) const {
        return m_ascending ? a.name.compare(b.name) : b.name.compare(a.name);
    }
    // a is the favoured one of two entries that differ in it.
    std::int32_t favouring(bool a) const { return (a == m_ascending) ? -1 : 1; }

private:
    const Link m_link;
    const bool m_ascending;
    std::unique_ptr<SortComparator> m_next;
};

template <class Entry>
using SortComparatorPtr = std::unique_ptr<SortComparator<Entry>>;

// Terminal: by name key.
template <class Entry>
class CompareName final : public SortComparator<Entry> {
public:
    explicit CompareName(bool ascending)
        : SortComparator<Entry>(SortComparator<Entry>::Link::Terminal, ascending) {}
    static SortComparatorPtr<Entry> make(bool ascending) {
        return std::make_unique<CompareName>(ascending);
    }

private:
    bool decide(const Entry& a, const Entry& b, std::int32_t& result) const override {
        result = this->byName(a, b);
        return true;
    }
};

// Terminal: by the change order.
template <class Entry>
class CompareOrder final : public SortComparator<Entry> {
public:
    explicit CompareOrder(bool ascending)
        : SortComparator<Entry>(SortComparator<Entry>::Link::Terminal, ascending) {}
    static SortComparatorPtr<Entry> make(bool ascending) {
        return std::make_unique<CompareOrder>(ascending);
    }

private:
    bool decide(const Entry& a, const Entry& b, std::int32_t& result) const override {
        result = this->byNumber(a.order, b.order);
        return true;
    }
};

// Chainable: by world number, when the worlds differ.
template <class Entry>
class CompareWorld final : public SortComparator<Entry> {
public:
    explicit CompareWorld(bool ascending)
        : SortComparator<Entry>(SortComparator<Entry>::Link::Chainable, ascending) {}
    static SortComparatorPtr<Entry> make(bool ascending) {
        return std::make_unique<CompareWorld>(ascending);
    }

private:
    bool decide(const Entry& a, const Entry& b, std::int32_t& result) const override {
        if (a.world == b.world) return false;
        result = this->byNumber(a.world, b.world);
        return true;
    }
};

// Chainable: by rank, when the ranks differ.
template <class Entry>
class CompareRank final : public SortComparator<Entry> {
public:
    explicit CompareRank(bool ascending)
        : SortComparator<Entry>(SortComparator<Entry>::Link::Chainable, ascending) {}
    static SortComparatorPtr<Entry> make(bool ascending) {
        return std::make_unique<CompareRank>(ascending);
    }

private:
    bool decide(const Entry& a, const Entry& b, std::int32_t& result) const override {
        if (a.rank == b.rank) return false;
        result = this->byNumber(a.rank, b.rank);
        return true;
    }
};

// Chainable: the online entry (world not 0) first, when only one is.
template <class Entry>
class OnlineFirst final : public SortComparator<Entry> {
public:
    explicit OnlineFirst(bool ascending)
        : SortComparator<Entry>(SortComparator<Entry>::Link::Chainable, ascending) {}
    static SortComparatorPtr<Entry> make(bool ascending) {
        return std::make_unique<OnlineFirst>(ascending);
    }

private:
    bool decide(const Entry& a, const Entry& b, std::int32_t& result) const override {
        const bool aOnline = a.world != 0;
        if (aOnline == (b.world != 0)) return false;
        result = this->favouring(aOnline);
        return true;
    }
};

// Chainable: by name, when both are online.
template <class Entry>
class CompareNameOnline final : public SortComparator<Entry> {
public:
    explicit CompareNameOnline(bool ascending)
        : SortComparator<Entry>(SortComparator<Entry>::Link::Chainable, ascending) {}
    static SortComparatorPtr<Entry> make(bool ascending) {
        return std::make_unique<CompareNameOnline>(ascending);
    }

private:
    bool decide(const Entry& a, const Entry& b, std::int32_t& result) const override {
        if (a.world == 0 || b.world == 0) return false;
        result = this->byName(a, b);
        return true;
    }
};

// Chainable: by the change order, when both are online.
template <class Entry>
class CompareOrderOnline final : public SortComparator<Entry> {
public:
    explicit CompareOrderOnline(bool ascending)
        : SortComparator<Entry>(SortComparator<Entry>::Link::Chainable, ascending) {}
    static SortComparatorPtr<Entry> make(bool ascending) {
        return std::make_unique<CompareOrderOnline>(ascending);
    }

private:
    bool decide(const Entry& a, const Entry& b, std::int32_t& result) const override {
        if (a.world == 0 || b.world == 0) return false;
        result = this->byNumber(a.order, b.order);
        return true;
    }
};

// The three orders around the world the client is connected to, read at
// each comparison.
template <class Entry>
class OwnWorldComparator : public SortComparator<Entry> {
protected:
    OwnWorldComparator(const SocialListHost& host, bool ascending)
        : SortComparator<Entry>(SortComparator<Entry>::Link::Chainable, ascending), m_host(host) {}
    bool onOwnWorld(const Entry& entry) const { return entry.world == m_host.currentWorld(); }

private:
    const SocialListHost& m_host;
};

// Chainable: the entry on the client's world first, when only one is.
template <class Entry>
class OwnWorldFirst final : public OwnWorldComparator<Entry> {
public:
    OwnWorldFirst(const SocialListHost& host, bool ascending)
        : OwnWorldComparator<Entry>(host, ascending) {}
    static SortComparatorPtr<Entry> make(const SocialListHost& host, bool ascending) {
        return std::make_unique<OwnWorldFirst>(host, ascending);
    }

private:
    bool decide(const Entry& a, const Entry& b, std::int32_t& result) const override {
        const bool aHere = this->onOwnWorld(a);
        if (aHere == this->onOwnWorld(b)) return false;
        result = this->favouring(aHere);
        return true;
    }
};

// Chainable: by name, when both are on the client's world.
template <class Entry>
class CompareNameOnOwnWorld final : public OwnWorldComparator<Entry> {
public:
    CompareNameOnOwnWorld(const SocialListHost& host, bool ascending)
        : OwnWorldComparator<Entry>(host, ascending) {}
    static SortComparatorPtr<Entry> make(const SocialListHost& host, bool ascending) {
        return std::make_unique<CompareNameOnOwnWorld>(host, ascending);
    }

private:
    bool decide(const Entry& a, const Entry& b, std::int32_t& result) const override {
        if (!this->onOwnWorld(a) || !this->onOwnWorld(b)) return false;
        result = this->byName(a, b);
        return true;
    }
};

// Chainable: by the change order, when both are on the client's world.
template <class Entry>
class CompareOrderOnOwnWorld final : public OwnWorldComparator<Entry> {
public:
    CompareOrderOnOwnWorld(const SocialListHost& host, bool ascending)
        : OwnWorldComparator<Entry>(host, ascending) {}
    static SortComparatorPtr<Entry> make(const SocialListHost& host, bool ascending) {
        return std::make_unique<CompareOrderOnOwnWorld>(host, ascending);
    }

private:
    bool decide(const Entry& a, const Entry& b, std::int32_t& result) const override {
        if (!this->onOwnWorld(a) || !this->onOwnWorld(b)) return false;
        result = this->byNumber(a.order, b.order);
        return true;
    }
};

}  // namespace mrth::tarnwick
