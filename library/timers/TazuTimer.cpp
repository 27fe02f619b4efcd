/*
 * Implements a timer as an elapsed-time counter that each tick compares with the delay and with
 * delay plus interval. The control methods set the flags and join or leave the scene's
 * TimerUpdater, which then calls Update. Update offers the tick to the delay, update and repeat
 * handlers in that order, and completes the timer when none of them takes it. Elapsed time starts
 * at the beginning of the delay and is advanced after the handlers, so they see the time before
 * the current tick. Callbacks may call back into the timer, so state is changed before they are
 * called.
 */
#include "library/timers/TazuTimer.h"

#include <algorithm>
#include <charconv>

#include "library/timers/TimerUpdater.h"
#include "platform/core/Log.h"

namespace TazuLabs {

TazuTimer::TazuTimer(float interval, float delay, int repeatCount, float updateEventInterval,
                     bool isTimeScaleIndependent)
    : _interval(interval), _delay(delay), _repeatCount(repeatCount),
      _updateEventInterval(updateEventInterval), _isTimeScaleIndependent(isTimeScaleIndependent),
      _currentRepeatCount(repeatCount) {}

TazuTimer::TazuTimer(FloatRange intervalRange, float delay, int repeatCount, float updateEventInterval,
                     bool isTimeScaleIndependent)
    : TazuTimer(intervalRange.RandomValueInRange(), delay, repeatCount, updateEventInterval,
                isTimeScaleIndependent) {
    // The delegated constructor has already drawn the first interval. The flag makes HandleRepeat
    // draw a new one for later cycles.
    _intervalRange = intervalRange;
    _useIntervalRange = true;
}

// ---------------------------------------------------------------- factories

std::shared_ptr<TazuTimer> TazuTimer::Create(float interval, float delay, int repeatCount, bool autoStart,
                                             float updateEventInterval) {
    auto timer = std::make_shared<TazuTimer>(interval, delay, repeatCount, updateEventInterval);
    if (autoStart) timer->Start();
    return timer;
}

std::shared_ptr<TazuTimer> TazuTimer::Create(FloatRange intervalRange, float delay, int repeatCount,
                                             bool autoStart, float updateEventInterval) {
    auto timer = std::make_shared<TazuTimer>(intervalRange, delay, repeatCount, updateEventInterval);
    if (autoStart) timer->Start();
    return timer;
}

std::shared_ptr<TazuTimer> TazuTimer::Create(float interval) {
    return std::make_shared<TazuTimer>(interval, 0.0f);
}
std::shared_ptr<TazuTimer> TazuTimer::Create(FloatRange intervalRange) {
    return std::make_shared<TazuTimer>(intervalRange, 0.0f);
}

std::shared_ptr<TazuTimer> TazuTimer::DelayedCallback(float delay, Callback callback) {
    auto timer = std::make_shared<TazuTimer>(0.0f, delay);
    timer->OnComplete(std::move(callback));
    timer->Start();
    return timer;
}

void TazuTimer::DelayedCallback(float delay, Callback callback, bool isTimeScaleIndependent) {
    DelayedCallback(delay, std::move(callback), nullptr, isTimeScaleIndependent);
}

std::shared_ptr<TazuTimer> TazuTimer::DelayedCallback(float delay, Callback callback,
                                                      const engine::Object* owner,
                                                      bool isTimeScaleIndependent) {
    // With interval 0 the callback comes one tick after the tick that ends the delay, because
    // HandleDelayState uses up that tick.
    auto timer = std::make_shared<TazuTimer>(0.0f, delay, 0, 0.0f, isTimeScaleIndependent);
    timer->SetOwner(owner).OnComplete(std::move(callback));
    timer->Start();
    return timer;
}

// ---------------------------------------------------------------- configuration

TazuTimer& TazuTimer::SetDelay(float delay) {
    _delay = delay;
    return *this;
}
TazuTimer& TazuTimer::SetInterval(float interval) {
    // Applies to the running cycle too, since each tick reads the current value: 1 s into a 2 s
    // cycle, setting 5 leaves 4 s.
    _interval = interval;
    return *this;
}
TazuTimer& TazuTimer::AddInterval(float interval) {
    _interval += interval;
    return *this;
}
TazuTimer& TazuTimer::SetIntervalRange(FloatRange intervalRange) {
    _intervalRange = intervalRange;
    TakeRandomInterval();
    return *this;
}
void TazuTimer::SetUseIntervalRange(bool use) {
    _useIntervalRange = use;
}
void TazuTimer::TakeRandomInterval() {
    _interval = _intervalRange.RandomValueInRange();
}
TazuTimer& TazuTimer::SetTimeScaleIndependent(bool independent) {
    _isTimeScaleIndependent = independent;
    return *this;
}
TazuTimer& TazuTimer::SetRepeatCount(int repeatCount) {
    _repeatCount = repeatCount;
    return *this;
}
TazuTimer& TazuTimer::OnDelayComplete(Callback c) {
    _delayCompleteCallback = std::move(c);
    return *this;
}
TazuTimer& TazuTimer::OnComplete(Callback c) {
    _timerCompleteCallback = std::move(c);
    return *this;
}
TazuTimer& TazuTimer::OnRepeatStepComplete(Callback c) {
    _repeatStepCompleteCallback = std::move(c);
    return *this;
}
TazuTimer& TazuTimer::OnUpdate(Callback c) {
    _timerUpdateCallback = std::move(c);
    return *this;
}
TazuTimer& TazuTimer::SetOwner(const engine::Object* owner) {
    // An empty id means no owner, and Update then skips the owner check.
    _owner = owner ? owner->Id() : engine::ObjectId{};
    return *this;
}

// ---------------------------------------------------------------- control

TazuTimer& TazuTimer::Start() {
    if (_isCompleted || _isStarted) return *this;
    _isStarted = true;
    // Resume leaves this counter alone. Calling Start after Pause keeps the elapsed time but
    // grants all repeats again.
    _currentRepeatCount = _repeatCount;
    Register();
    return *this;
}

TazuTimer& TazuTimer::Pause() {
    if (_isCompleted || !_isStarted) return *this;
    _isStarted = false;
    Unregister();
    return *this;
}

TazuTimer& TazuTimer::Resume() {
    if (_isCompleted || _isStarted) return *this;
    _isStarted = true;
    Register();
    return *this;
}

TazuTimer& TazuTimer::Restart() {
    // Runs whether or not the timer is registered, so UnregisterTimer must accept a timer it does
    // not hold. Reset relies on the same.
    Unregister();
    _elapsedTimeWithDelay = 0;
    _lastUpdateCallElapsedTime = 0;
    _currentRepeatCount = _repeatCount;
    _isStarted = true;
    _isCompleted = false;
    _isDelayCompleted = false;
    Register();
    return *this;
}

TazuTimer& TazuTimer::Reset() {
    Unregister();
    _elapsedTimeWithDelay = 0;
    _lastUpdateCallElapsedTime = 0;
    _currentRepeatCount = _repeatCount;
    _isStarted = _isCompleted = _isDelayCompleted = false;
    return *this;
}

void TazuTimer::Register() {
    TimerUpdater* updater = TimerUpdater::Instance();
    if (!updater) return;
    // The updater needs shared ownership. lock() gives null for a timer that no shared_ptr owns,
    // where shared_from_this() would throw, so the mistake can be logged instead.
    auto self = weak_from_this().lock();
    if (!self) {
        engine::Log::Error(
            "TazuTimer: a timer must be owned by a std::shared_ptr (TazuTimer::Create) to run");
        return;
    }
    updater->RegisterTimer(self);
}

void TazuTimer::Unregister() {
    if (TimerUpdater* updater = TimerUpdater::Instance()) updater->UnregisterTimer(this);
}

// ---------------------------------------------------------------- tick

void TazuTimer::Update(float deltaTime) {
    if (!_isStarted || _isCompleted) return;
    // Checked before the handlers, so no callback runs in the tick that finds the owner gone.
    if (_owner && !engine::detail::ResolveObject(_owner)) return Abandon();
    // Each handler returns true when it has used the tick. With delay 1, interval 2 and ticks of
    // 0.5, the delay ends in the tick that starts at 1.0, the update window covers 1.5 to 3.0, and
    // the tick at 3.5 repeats or completes.
    if (!HandleDelayState(deltaTime) && !HandleUpdateEvent(deltaTime) && !HandleRepeat()) HandleComplete();
    // A completed timer keeps its final elapsed time. If the completion callback restarted it, the
    // flag is clear again and this tick counts towards the new run.
    if (!_isCompleted) _elapsedTimeWithDelay += deltaTime;
}

// The owner is gone: the callbacks may reach it, so they go too, and the timer stops for good.
void TazuTimer::Abandon() {
    _delayCompleteCallback = _timerCompleteCallback = _repeatStepCompleteCallback = _timerUpdateCallback =
        nullptr;
    Pause();
}

bool TazuTimer::HandleDelayState(float deltaTime) {
    if (_isDelayCompleted) return false;
    const float e = _elapsedTimeWithDelay;
    if (e < 0 || e > _delay) return false;
    const float next = e + deltaTime;
    // The bound is inclusive, so with delay 0 a tick of zero length keeps waiting and the first
    // longer one ends the delay.
    if (next >= 0 && next <= _delay) return true; // still waiting
    _isDelayCompleted = true;
    Call(_delayCompleteCallback);
    return true;
}

bool TazuTimer::HandleUpdateEvent(float deltaTime) {
    const float e = _elapsedTimeWithDelay;
    const bool handled = _delay <= e && e <= _delay + _interval;
    // At most one call per tick, with the surplus carried over: for an update interval of 0.5 and
    // ticks of 0.375, the third tick sees 0.75, calls, and keeps 0.25. An update interval of 0
    // calls on every tick in the window.
    if (handled && _lastUpdateCallElapsedTime >= _updateEventInterval) {
        _lastUpdateCallElapsedTime -= _updateEventInterval;
        Call(_timerUpdateCallback);
    }
    _lastUpdateCallElapsedTime += deltaTime;
    return handled;
}

bool TazuTimer::HandleRepeat() {
    // -1 repeats without end. A count of 2 gives three cycles: two repeat steps, then completion.
    if (_currentRepeatCount != -1 && _currentRepeatCount <= 0) return false;
    // Must come before a new interval is drawn, since the cycle that just ended had the old
    // length. At 3.5 with delay 1 and interval 2 this gives 1.5, already past the delay, so the
    // delay does not run again.
    _elapsedTimeWithDelay -= _interval; // the overshoot carries into the next cycle
    // Lowered before the callback, so CycleCount() there already includes the finished cycle.
    if (_currentRepeatCount > 0) --_currentRepeatCount;
    Call(_repeatStepCompleteCallback);
    if (_useIntervalRange) TakeRandomInterval();
    return true;
}

void TazuTimer::HandleComplete() {
    // Unregistering and setting the flag come before the callback, so that a Restart inside it
    // stays in force.
    Unregister();
    _isCompleted = true;
    Call(_timerCompleteCallback);
}

// ---------------------------------------------------------------- waiting

namespace {
// `keep` holds a shared timer alive in the routine's frame while it waits.
engine::Coroutine WaitFor([[maybe_unused]] std::shared_ptr<TazuTimer> keep, const TazuTimer* timer,
                          bool (*condition)(const TazuTimer&)) {
    for (;;) {
        // Sampled before suspending, so even a condition that already holds costs one frame, and
        // the timer is not read again after that last frame.
        const bool seen = condition(*timer);
        co_await engine::NextFrame();
        if (seen) co_return;
    }
}
} // namespace

engine::Coroutine TazuTimer::WaitForDelayComplete() {
    // For a timer without a shared owner lock() gives null, and the caller must then keep the
    // timer alive during the wait.
    return WaitFor(weak_from_this().lock(), this, [](const TazuTimer& t) { return t._isDelayCompleted; });
}

engine::Coroutine TazuTimer::WaitForComplete() {
    // An endless timer never reaches HandleComplete, so waiting for the flag alone would not end.
    return WaitFor(weak_from_this().lock(), this,
                   [](const TazuTimer& t) { return t._isCompleted || t._currentRepeatCount == -1; });
}

// ---------------------------------------------------------------- state

float TazuTimer::ElapsedTimeWithDelay() const {
    return std::max(0.0f, _elapsedTimeWithDelay);
}
float TazuTimer::ElapsedTime() const {
    return std::max(0.0f, _elapsedTimeWithDelay - _delay);
}
float TazuTimer::NormalizedElapsedTime() const {
    // Avoids dividing by zero.
    if (_interval <= 0) return ElapsedTime() > 0 || _isCompleted ? 1.0f : 0.0f;
    return std::clamp(ElapsedTime() / _interval, 0.0f, 1.0f);
}
float TazuTimer::LeftTime() const {
    // Stays at the full interval during the delay, because ElapsedTime() is 0 until the delay has
    // passed.
    return _interval - ElapsedTime();
}

std::string TazuTimer::ToString() const {
    char number[32];
    // to_chars ignores the locale and writes no terminating zero, so the string is built up to
    // result.ptr.
    const auto result = std::to_chars(number, number + sizeof number, ElapsedTime());
    std::string elapsed(number, result.ptr);
    for (char& c : elapsed)
        if (c == 'e') c = 'E';
    return "Name: " + _name + " IsStarted: " + (_isStarted ? "True" : "False") +
           "  IsCompleted: " + (_isCompleted ? "True" : "False") + " ElapsedTime:" + elapsed;
}

} // namespace TazuLabs
