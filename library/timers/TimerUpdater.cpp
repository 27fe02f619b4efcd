/*
 * Keeps the list of running timers and ticks it each frame, forwards frame and collision events to
 * the current state of StateManager, and registers both component types. Registering and
 * unregistering only edit two lists: additions take effect at once, while removals wait in a
 * request list that the next Update empties before it ticks anything. Both lists hold shared
 * pointers and compare timers by address.
 */
#include "library/timers/TimerUpdater.h"

#include <algorithm>

#include "library/timers/StateManager.h"
#include "library/utilities/ListUtility.h"
#include "platform/core/Time.h"
#include "platform/scene/ComponentRegistry.h"

namespace TazuLabs {

TimerUpdater::TimerUpdater() {
    _timers.reserve(5);
    _removeTimerRequests.reserve(5);
}

void TimerUpdater::RegisterTimer(const std::shared_ptr<TazuTimer>& timer) {
    if (!timer) return;
    if (std::find(_timers.begin(), _timers.end(), timer) == _timers.end()) _timers.push_back(timer);
    // Without this, a timer unregistered and registered again before the next Update would still
    // be erased by the old request.
    if (auto it = std::find(_removeTimerRequests.begin(), _removeTimerRequests.end(), timer);
        it != _removeTimerRequests.end())
        _removeTimerRequests.erase(it);
}

// The timer stays in _timers until the next HandleRemoveRequests, so one unregistered by a
// callback earlier in the same walk still gets its Update this frame. Null, unlisted and already
// requested timers are ignored.
void TimerUpdater::UnregisterTimer(const TazuTimer* timer) {
    if (!timer) return;
    const auto same = [timer](const std::shared_ptr<TazuTimer>& t) { return t.get() == timer; };
    if (std::any_of(_removeTimerRequests.begin(), _removeTimerRequests.end(), same)) return;
    // The request keeps the timer alive until it is removed (it may be running its own callback).
    auto it = std::find_if(_timers.begin(), _timers.end(), same);
    if (it != _timers.end()) _removeTimerRequests.push_back(*it);
}

void TimerUpdater::Update() {
    HandleRemoveRequests();
    UpdateTimers();
}

void TimerUpdater::HandleRemoveRequests() {
    if (_removeTimerRequests.empty()) return;
    // Each request still owns its timer here, so a last reference can only go in the clear below,
    // after _timers is settled.
    for (const auto& request : _removeTimerRequests)
        if (auto it = std::find(_timers.begin(), _timers.end(), request); it != _timers.end())
            _timers.erase(it);
    _removeTimerRequests.clear();
}

void TimerUpdater::UpdateTimers() {
    const float scaled = engine::Time::DeltaTime();
    const float unscaled = engine::Time::UnscaledDeltaTime();
    // The count is fixed at the start; removals wait for the next frame, so every index stays valid.
    ListUtility::Iterate(_timers, [scaled, unscaled](const std::shared_ptr<TazuTimer>& entry) {
        TazuTimer* timer = entry.get(); // the entry may move if a callback registers a timer
        timer->Update(timer->IsTimeScaleIndependent() ? unscaled : scaled);
    });
}

TimerUpdater& TimerUpdater::EnsureInstance(engine::Scene& scene) {
    if (auto* existing = scene.FindObjectOfType<TimerUpdater>()) return *existing;
    return scene.CreateObject("TimerUpdater").AddComponent<TimerUpdater>();
}

// A null state leaves the manager idle: updates and collisions then do nothing.
void StateManager::SwitchState(std::shared_ptr<IState> state) {
    _currentState = std::move(state);
    if (auto current = _currentState) current->EnterState(*this); // kept alive during the call
}

void StateManager::Start() {
    if (auto current = _currentState) current->EnterState(*this);
}

void StateManager::Update() {
    if (auto current = _currentState) current->UpdateState(*this);
}

void StateManager::OnCollisionEnter(const engine::Collision& collision) {
    if (auto current = _currentState) current->OnContactBegin(*this, collision);
}

} // namespace TazuLabs

void RegisterTimerComponents() {
    using engine::ComponentRegistry;
    // The Find checks make a repeated call skip names already registered.
    if (!ComponentRegistry::Find("TimerUpdater"))
        ComponentRegistry::Register<TazuLabs::TimerUpdater>("TimerUpdater");
    if (!ComponentRegistry::Find("StateManager"))
        ComponentRegistry::Register<TazuLabs::StateManager>("StateManager");
}
