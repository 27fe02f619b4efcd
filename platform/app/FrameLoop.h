#pragma once
// The frame loop: advances time and runs one scene frame. Frame thread only.
//
// One frame, phase by phase (a new component says in its header which phase it works in):
//
//  1. Input       Time::BeginFrame (scaled and real frame time, capped at 1/3 s), Input::BeginFrame
//                 (pointer state and presses of this frame).
//  2. Starts      Start() of components created since the last frame (and of ones enabled for the
//                 first time). Components created from here on wait for the next frame's Starts.
//  3. Fixed steps 0..n steps of 0.02 s of scaled time, each: BeforeFixedStep hooks, FixedUpdate() of
//                 every component, then the physics step (FixedStep hook) and right after it the
//                 step's contact and trigger callbacks. A callback may change anything; what it does to
//                 physics (enabling a collider, adding a body, moving a transform) takes effect at the
//                 next step, and queries inside callbacks see the world as the step left it. No query
//                 may run while the simulation itself steps.
//  4. Update      Update() of every component, in execution order. The TimerUpdater is a component:
//                 TazuTimer callbacks run here, inside its Update. Then the AfterUpdate hooks:
//                 navigation agents move their objects, animators run their IK pass.
//  5. Coroutines  routines waiting for the next frame or for a delay resume (not those waiting for
//                 the end of the frame).
//  6. Tweens      the scene's TweenManager advances every tween and delayed call and runs their
//                 callbacks (a tween made in a callback starts advancing in the next frame).
//  7. LateUpdate  LateUpdate() of every component: cameras follow what moved this frame. Then the
//                 AfterLateUpdate hooks (camera-dependent work such as sight-cone meshes).
//  8. Render      the Render hooks draw (or, headless, gather) what the cameras see; nothing in the
//                 scene should change here.
//  9. End         routines waiting for the end of the frame resume, then what Destroy() marked during
//                 the frame is taken apart: OnDisable and OnDestroy, then its memory goes.
//
// Anywhere in 2-7 a callback may create objects (their Awake and OnEnable run at once, their Start
// in the next frame's Starts) and call Destroy. The target, with everything below it, reads as absent
// from that call on (handles, event registrations, tweens and timers owned by it, searches), while
// raw pointers to it stay valid until phase 9. Lifecycle notifications (pause, focus, quit) are
// delivered between frames.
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
    // The application goes to the background for `seconds` and comes back, as on a phone: pause and
    // focus loss, the real-time and UTC clocks moved on without frames, then resume and focus gain.
    void SimulateBackground(double seconds);

    Scene& scene() { return _scene; }
    int FixedStepsLastFrame() const { return _fixedStepsLastFrame; }

private:
    Scene& _scene;
    double _fixedAccumulator = 0;
    int _fixedStepsLastFrame = 0;
};

} // namespace engine
