#include "platform/core/Time.h"

#include <algorithm>
#include <chrono>

namespace engine {

namespace {
const auto startClock = std::chrono::steady_clock::now();
}

double Time::RealtimeSinceStartup() {
    if (s.manualRealtime) return s.manualRealtimeSeconds;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startClock).count();
}

void Time::BeginFrame(float unscaledDelta) {
    unscaledDelta = std::clamp(unscaledDelta, 0.0f, MaximumDeltaTime);
    s.unscaledDeltaTime = unscaledDelta;
    s.deltaTime = unscaledDelta * s.timeScale;
    s.unscaledTime += unscaledDelta;
    s.time += s.deltaTime;
    s.manualRealtimeSeconds += unscaledDelta;
    ++s.frameCount;
}

void Time::UseManualRealtime(bool manual) {
    s.manualRealtime = manual;
}

void Time::Reset() {
    s = State{};
}

} // namespace engine
