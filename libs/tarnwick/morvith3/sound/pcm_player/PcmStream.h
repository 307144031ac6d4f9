#pragma once
// A source of PCM in the PCM player's stream tree (stream mixers, raw
// sample voices, the synthesiser): sub-stream iteration, a voice cost for
// the player's priority pass, and fill or skip of 32-bit integer frames
// (full scale 2^23, stereo interleaved when the player is stereo) at the
// player's rate. Held by shared pointers.
//
// The links and the pass's fields are used on the player's task thread
// only: by the parent mixer (next, prev), the priority pass (priorityNext,
// priority, active) and the stream itself.

#include <atomic>
#include <cstdint>
#include <memory>

namespace mrth::tarnwick {

class RawSound;

class PcmStream : public std::enable_shared_from_this<PcmStream> {
public:
    PcmStream() = default;
    virtual ~PcmStream();
    PcmStream(const PcmStream&) = delete;
    PcmStream& operator=(const PcmStream&) = delete;

    // The first sub-stream (null without one) and the next of the same
    // iteration (null at its end); one iteration at a time per stream.
    virtual std::shared_ptr<PcmStream> FirstSubStream() { return nullptr; }
    virtual std::shared_ptr<PcmStream> NextSubStream() { return nullptr; }
    // The voices the stream counts against the priority pass's budget.
    virtual std::int32_t Cost() const { return 0; }
    // Adds length frames into buffer from frame offset.
    virtual void Fill(std::int32_t* buffer, std::int32_t offset, std::int32_t length) = 0;
    // Advances by length frames without output.
    virtual void Skip(std::int32_t length) = 0;

    // Takes the stream out of its parent's list (nothing when in none).
    void Unlink();
    bool IsLinked() const { return m_prev != nullptr; }
    // True from a mixer's add request until the stream leaves a mixer's
    // list (it played out, was stopped or removed). Any thread may ask:
    // the links themselves are the player thread's.
    bool IsInMixer() const { return m_inMixer.load(std::memory_order_acquire); }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    std::int32_t Priority() const { return m_priority; }
    // The sample the stream plays; null for mixers and the synthesiser.
    const std::shared_ptr<RawSound>& Sound() const { return m_sound; }

    // Clears active for the stream and every sub-stream and zeroes their
    // sounds' counters: the priority pass's first step.
    void ClearActive();

protected:
    explicit PcmStream(std::shared_ptr<RawSound> sound) : m_sound(std::move(sound)) {}

private:
    friend class PcmStreamMixer;
    friend class PCMPlayer;
    // Out of the list without clearing the flag: a move between lists.
    void Detach();

    std::shared_ptr<PcmStream> m_next;
    PcmStream* m_prev = nullptr;
    std::shared_ptr<PcmStream> m_priorityNext;
    std::int32_t m_priority = 0;
    bool m_active = true;
    std::shared_ptr<RawSound> m_sound;
    std::atomic<bool> m_inMixer{false};
};

}  // namespace mrth::tarnwick
