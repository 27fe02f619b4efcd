#pragma once
// TazuTimer: a frame-driven countdown with an optional start delay, a cycle length (fixed or drawn from
// a FloatRange), a repeat count (finite or endless), a throttled update callback and four callbacks.
// A timer advances only while registered with the scene's TimerUpdater, which ticks it once per frame
// with the scaled (or, when time-scale independent, the real) frame time. Units: seconds.
//
// Ownership: timers are shared objects (std::shared_ptr; use Create, DelayedCallback or
// std::make_shared). The updater keeps a registered timer alive, so a fire-and-forget DelayedCallback
// runs to its end; a timer that is neither registered nor held goes away. A timer whose callbacks
// touch a scene object must be owned by it (the owner argument of DelayedCallback, or SetOwner): once
// the owner reads as absent the timer stops for good and none of its callbacks runs again.
// Frame thread only; callbacks run inside the updater's walk.
#include <functional>
#include <memory>
#include <string>

#include "library/utilities/FloatRange.h"
#include "platform/scene/Coroutine.h"
#include "platform/scene/Object.h"

namespace TazuLabs {

class TazuTimer : public std::enable_shared_from_this<TazuTimer> {
public:
    using Callback = std::function<void()>;

    TazuTimer(float interval, float delay, int repeatCount = 0, float updateEventInterval = 0,
              bool isTimeScaleIndependent = false);
    // The interval is drawn from the range now and again after every repeat step.
    TazuTimer(FloatRange intervalRange, float delay, int repeatCount = 0, float updateEventInterval = 0,
              bool isTimeScaleIndependent = false);
    TazuTimer(const TazuTimer&) = delete;
    TazuTimer& operator=(const TazuTimer&) = delete;

    // ---- factories ----
    static std::shared_ptr<TazuTimer> Create(float interval, float delay, int repeatCount = 0,
                                             bool autoStart = true, float updateEventInterval = 0);
    static std::shared_ptr<TazuTimer> Create(FloatRange intervalRange, float delay, int repeatCount = 0,
                                             bool autoStart = true, float updateEventInterval = 0);
    // Delay 0, repeat count 0, update interval 0; not started.
    static std::shared_ptr<TazuTimer> Create(float interval);
    static std::shared_ptr<TazuTimer> Create(FloatRange intervalRange);
    // A started one-shot: interval 0, the given delay, callback on completion (game time).
    static std::shared_ptr<TazuTimer> DelayedCallback(float delay, Callback callback);
    static void DelayedCallback(float delay, Callback callback, bool isTimeScaleIndependent);
    // The same, owned by `owner`: if the owner is destroyed first, the callback never runs.
    static std::shared_ptr<TazuTimer> DelayedCallback(float delay, Callback callback,
                                                      const engine::Object* owner,
                                                      bool isTimeScaleIndependent = false);
    // owner->method() after `delay` seconds of game time, unless the owner is destroyed first (the
    // timer holds the owner's id, not its address).
    template <class C>
    static std::shared_ptr<TazuTimer> DelayedCallback(float delay, C* owner, void (C::*method)()) {
        const engine::Handle<C> target(owner);
        return DelayedCallback(
            delay,
            [target, method] {
                if (C* o = target.Get()) (o->*method)();
            },
            owner);
    }

    // ---- configuration (chainable unless noted) ----
    TazuTimer& SetDelay(float delay);
    TazuTimer& SetInterval(float interval);
    TazuTimer& AddInterval(float interval);
    // Stores the range and draws the interval from it now (does not switch random intervals on).
    TazuTimer& SetIntervalRange(FloatRange intervalRange);
    void SetUseIntervalRange(bool use);
    void TakeRandomInterval();
    TazuTimer& SetTimeScaleIndependent(bool independent);
    // Takes effect at the next Start, Restart or Reset.
    TazuTimer& SetRepeatCount(int repeatCount);
    TazuTimer& OnDelayComplete(Callback callback);
    TazuTimer& OnComplete(Callback callback);
    TazuTimer& OnRepeatStepComplete(Callback callback);
    TazuTimer& OnUpdate(Callback callback);
    // The timer stops for good, dropping its callbacks, once `owner` reads as absent (null: no owner).
    TazuTimer& SetOwner(const engine::Object* owner);

    // ---- control ----
    TazuTimer& Start();   // not completed, not started: run, refill the repeat counter, register
    TazuTimer& Pause();   // not completed, started: stop, unregister, keep progress
    TazuTimer& Resume();  // not completed, not started: run again, keep progress and repeat counter
    TazuTimer& Restart(); // always: back to zero, running
    TazuTimer& Reset();   // always: back to zero, stopped

    // One tick (called by the updater).
    void Update(float deltaTime);

    // Routines that end one frame after the delay ended / the timer completed (or is endless).
    engine::Coroutine WaitForDelayComplete();
    engine::Coroutine WaitForComplete();

    // ---- state ----
    float ElapsedTimeWithDelay() const;
    float ElapsedTime() const;
    // ElapsedTime / Interval clamped to 0..1 (1 for a zero-length cycle once it is reached).
    float NormalizedElapsedTime() const;
    float LeftTime() const; // may go below 0 in the tick that overshoots
    float Interval() const { return _interval; }
    float Delay() const { return _delay; }
    bool IsStarted() const { return _isStarted; }
    bool IsCompleted() const { return _isCompleted; }
    bool IsDelayCompleted() const { return _isDelayCompleted; }
    bool IsTimeScaleIndependent() const { return _isTimeScaleIndependent; }
    bool IsInfiniteRepeat() const { return _currentRepeatCount == -1; }
    int CycleCount() const { return _repeatCount - _currentRepeatCount; }
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // "Name: <name> IsStarted: True  IsCompleted: False ElapsedTime:1.5"
    std::string ToString() const;

private:
    void Abandon();
    bool HandleDelayState(float deltaTime);
    bool HandleUpdateEvent(float deltaTime);
    bool HandleRepeat();
    void HandleComplete();
    void Register();
    void Unregister();
    static void Call(const Callback& c) {
        if (c) c();
    }

    std::string _name;
    float _interval = 0;
    FloatRange _intervalRange;
    float _delay = 0;
    int _repeatCount = 0;
    float _updateEventInterval = 0;
    bool _isTimeScaleIndependent = false;
    bool _useIntervalRange = false;
    float _elapsedTimeWithDelay = 0;
    bool _isStarted = false;
    bool _isCompleted = false;
    bool _isDelayCompleted = false;
    Callback _delayCompleteCallback;
    Callback _timerCompleteCallback;
    Callback _repeatStepCompleteCallback;
    Callback _timerUpdateCallback;
    float _lastUpdateCallElapsedTime = 0;
    int _currentRepeatCount = 0;
    engine::ObjectId _owner;
};

namespace Timers {
using TazuLabs::TazuTimer;
}

} // namespace TazuLabs
