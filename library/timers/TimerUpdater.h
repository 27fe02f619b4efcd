#pragma once
// TimerUpdater: the scene service that ticks every registered TazuTimer once per frame (in its Update),
// with the real frame time for time-scale independent timers and the scaled one otherwise. Removals are
// deferred to the start of the next frame, so callbacks may pause, reset, restart or complete any
// timer during the walk; a timer registered during the walk is first ticked in the next frame.
// Place one in the scene (designers, or EnsureInstance); without one, timers do not advance.
// Frame thread only.
#include <memory>
#include <vector>

#include "library/services/Singleton.h"
#include "library/timers/TazuTimer.h"

namespace TazuLabs {

class TimerUpdater : public Singleton<TimerUpdater> {
public:
    TimerUpdater();

    // Appends unless present, then cancels a pending removal of it.
    void RegisterTimer(const std::shared_ptr<TazuTimer>& timer);
    // Asks for removal at the start of the next frame (once).
    void UnregisterTimer(const TazuTimer* timer);

    void Update() override;

    // The scene's updater, creating an object "TimerUpdater" carrying one when the scene has none.
    static TimerUpdater& EnsureInstance(engine::Scene& scene);

    const std::vector<std::shared_ptr<TazuTimer>>& Timers() const { return _timers; }
    std::size_t PendingRemovals() const { return _removeTimerRequests.size(); }

private:
    void HandleRemoveRequests();
    void UpdateTimers();

    std::vector<std::shared_ptr<TazuTimer>> _timers;
    std::vector<std::shared_ptr<TazuTimer>> _removeTimerRequests;
};

namespace Timers {
using TazuLabs::TimerUpdater;
}

} // namespace TazuLabs

// Registers TimerUpdater and StateManager with the component registry (call once at start-up).
void RegisterTimerComponents();
