#pragma once
// Hands frames from the logic thread to the main thread. The logic thread
// draws into the back frame and calls endFrame; the main thread calls
// present once per pass of its frame loop. Both meet at a two-party
// barrier, whose last arriver swaps the back and front frames, so the two
// threads go at the same pace and nothing is copied.
//
// This is the hand-over and its shutdown only: the front frame's upload
// and draw through the GPU renderer come with the renderers; present clears
// the back buffer of the main render context instead.

#include <cstdint>

#include "tarnwick/morvith3/scene/FrameBarrier.h"
#include "tarnwick/morvith3/scene/SoftwareFrame.h"

namespace mrth::tarnwick {

class FramePresenter {
public:
    // What present clears the back buffer to (RGBA).
    static constexpr float ClearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    // The process's presenter, made on first use and never destroyed.
    static FramePresenter& getInstance();

    // A presenter of its own (tests).
    FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Logic thread, after drawing into backFrame(): meets the barrier and
    // returns the frame to draw next (the front frame before the barrier,
    // which the main thread has finished showing). After shutdown it
    // returns at once.
    SoftwareFrame& endFrame();
    // Main thread, once per frame-loop pass: true (and nothing else) after
    // shutdown; otherwise meets the barrier and, when inFrame (a device
    // frame has begun), clears the back buffer. False then.
    bool present(bool inFrame);
    // Main thread: releases the barrier so that a side waiting there
    // returns and every later arrival passes.
    void shutdown();
    bool isShutDown() const { return m_barrier.isReleased(); }

    // Undoes shutdown for an application started again in the same process;
    // only while neither thread is at the barrier.
    void restart();

    // Logic thread: the frame being drawn.
    SoftwareFrame& backFrame() { return *m_back; }
    // Main thread: the frame being shown.
    const SoftwareFrame& frontFrame() const { return *m_front; }
    // Frames handed over so far.
    std::uint64_t swapCount() const { return m_barrier.generation(); }
    // Threads waiting at the barrier now.
    std::uint64_t waitingAtBarrier() const { return m_barrier.waiting(); }

private:
    // The barrier's completion, under its mutex.
    void swapFrames();

    SoftwareFrame m_frames[2];
    SoftwareFrame* m_back = &m_frames[0];
    SoftwareFrame* m_front = &m_frames[1];
    FrameBarrier m_barrier;
};

}  // namespace mrth::tarnwick
