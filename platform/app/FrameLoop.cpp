/*
 * Drives one scene through its frame phases in a fixed order, turning scaled frame time into zero
 * or more fixed steps and carrying the remainder over to later frames.
 */
#include "platform/app/FrameLoop.h"

#include "platform/core/UtcClock.h"

#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace engine {

FrameLoop::FrameLoop(Scene& scene) : _scene(scene) {}

void FrameLoop::Step(float unscaledDelta) {
    Scene::SetCurrent(&_scene);
    Time::BeginFrame(unscaledDelta);
    Input::BeginFrame();
    _scene.RunStarts();
    // Fixed steps follow scaled time, so slow motion also slows physics.
    _fixedAccumulator += Time::DeltaTime();
    _fixedStepsLastFrame = 0;
    constexpr double step = Time::FixedDeltaTime;
    // The tolerance still runs a step that rounding left a hair short. With 0.02 s steps, 0.05 s
    // accumulated gives two steps and leaves 0.01 s for the next frame.
    while (_fixedAccumulator >= step - 1e-7) {
        _fixedAccumulator -= step;
        Time::SetInFixedStep(true);
        _scene.RunFixedStep();
        Time::SetInFixedStep(false);
        ++_fixedStepsLastFrame;
    }
    _scene.RunUpdate();
    _scene.RunCoroutines(); // then the tween hooks
    _scene.RunLateUpdate();
    _scene.RunHooks(FramePhase::Render);
    _scene.RunEndOfFrame();
}

void FrameLoop::Run(int frames, float frameTime) {
    for (int i = 0; i < frames; ++i)
        Step(frameTime);
}

} // namespace engine

namespace engine {

// Pause precedes focus loss on the way out, and resume precedes focus gain on return.
void FrameLoop::SimulateBackground(double seconds) {
    NotifyPause(true);
    NotifyFocus(false);
    Time::AdvanceRealtime(seconds);
    UtcClock::Advance(seconds);
    NotifyPause(false);
    NotifyFocus(true);
}

} // namespace engine
