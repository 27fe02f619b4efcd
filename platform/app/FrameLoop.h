#pragma once
// The frame loop: advances time and runs one scene frame in the engine's order:
//   input -> Start of new components -> 0..n fixed steps of 0.02 s (FixedUpdate, then physics and its
//   callbacks) -> Update -> coroutines -> tweens -> LateUpdate -> render hooks -> end of frame
//   (end-of-frame routines, then destruction).
// Lifecycle notifications (pause, focus, quit) are delivered between frames. Frame thread only.
#include "platform/scene/Scene.h"

namespace engine {

class FrameLoop {
public:
    explicit FrameLoop(Scene& scene);
    // Runs one frame lasting `unscaledDelta` seconds of real time (clamped to 1/3 s).
    void Step(float unscaledDelta);
    // Runs `frames` frames of `frameTime` each (headless stepping).
    void Run(int frames, float frameTime);

    void NotifyPause(bool paused) { _scene.NotifyPause(paused); }
    void NotifyFocus(bool focused) { _scene.NotifyFocus(focused); }
    void NotifyQuit() { _scene.NotifyQuit(); }

    Scene& scene() { return _scene; }
    int FixedStepsLastFrame() const { return _fixedStepsLastFrame; }

private:
    Scene& _scene;
    double _fixedAccumulator = 0;
    int _fixedStepsLastFrame = 0;
};

} // namespace engine
