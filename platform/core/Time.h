#pragma once
// Engine-wide frame time, written by the frame loop (platform/app) and read by everyone on the frame
// thread. Units: seconds. Inside a fixed step, DeltaTime() returns the fixed step.
#include <cstdint>

namespace engine {

struct TimeState {
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
    float time = 0, unscaledTime = 0;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;
    bool manualRealtime = false;
    double manualRealtimeSeconds = 0;
    double realtimeOffset = 0; // time spent without frames (simulated background), real clock only
};

class Time {
public:
    static constexpr float FixedDeltaTime = 0.02f;      // physics step
    static constexpr float MaximumDeltaTime = 1.0f / 3; // longest frame the loop simulates

    static float DeltaTime() { return s.inFixedStep ? FixedDeltaTime : s.deltaTime; }
    static float UnscaledDeltaTime() { return s.inFixedStep ? FixedDeltaTime : s.unscaledDeltaTime; }
    static float TimeScale() { return s.timeScale; }
    static void SetTimeScale(float scale) { s.timeScale = scale < 0 ? 0 : scale; }
    static float Now() { return s.time; }                 // scaled seconds since start
    static float UnscaledNow() { return s.unscaledTime; } // unscaled seconds since start
    static double RealtimeSinceStartup();                 // real clock (manual in headless runs)
    static std::int64_t FrameCount() { return s.frameCount; }
    static bool InFixedStep() { return s.inFixedStep; }
    static int TargetFrameRate() { return s.targetFrameRate; } // -1 = platform default
    static void SetTargetFrameRate(int fps) { s.targetFrameRate = fps; }

    // ---- for the frame loop and tests ----
    using State = TimeState;
    // Starts a frame of the given unscaled length (clamped to MaximumDeltaTime); advances the clocks.
    static void BeginFrame(float unscaledDelta);
    static void SetInFixedStep(bool inStep) { s.inFixedStep = inStep; }
    // Makes RealtimeSinceStartup() follow unscaled frame time (deterministic headless runs).
    static void UseManualRealtime(bool manual);
    // Moves the real-time clock on by `seconds` without a frame (time spent in the background).
    static void AdvanceRealtime(double seconds);
    static void Reset(); // back to start-up values (tests)
    static State& Raw() { return s; }

private:
    static inline State s{};
};

} // namespace engine
