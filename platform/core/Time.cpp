/*
 * Advances the frame clocks in the shared state s and reports real time from either the steady
 * clock plus an offset or a manually advanced counter. Each BeginFrame call counts as one frame.
 */
#include "platform/core/Time.h"

#include <cmath>

#include <algorithm>
#include <chrono>

namespace engine {

namespace {
const auto startClock = std::chrono::steady_clock::now();
}

double Time::RealtimeSinceStartup() {
    if (s.manualRealtime) return s.manualRealtimeSeconds;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startClock).count() +
           s.realtimeOffset;
}

void Time::BeginFrame(float unscaledDelta) {
    // A frame time that is not a number would poison every clock for good: it counts as no time.
    if (!std::isfinite(unscaledDelta)) unscaledDelta = 0.0f;
    unscaledDelta = std::clamp(unscaledDelta, 0.0f, MaximumDeltaTime);
    s.unscaledDeltaTime = unscaledDelta;
    s.deltaTime = unscaledDelta * s.timeScale;
    s.unscaledTime += unscaledDelta;
    s.time += s.deltaTime;
    // Advances even while the steady clock is in use, and takes the clamped, unscaled delta.
    s.manualRealtimeSeconds += unscaledDelta;
    ++s.frameCount;
}

void Time::AdvanceRealtime(double seconds) {
    if (seconds <= 0) return;
    if (s.manualRealtime)
        s.manualRealtimeSeconds += seconds;
    else
        s.realtimeOffset += seconds;
}

void Time::UseManualRealtime(bool manual) {
    s.manualRealtime = manual;
}

void Time::Reset() {
    // startClock is not part of s, so the steady clock keeps its origin.
    s = State{};
}

} // namespace engine
