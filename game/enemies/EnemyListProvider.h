#pragma once
// EnemyListProvider: the scene's list of living enemies (their root transforms). Enemies add
// themselves on their first frame and remove themselves when destroyed; the off-screen indicators
// follow the added and removed events. Removal moves the last entry into the gap, so the order is not
// kept. Frame thread only.
#include <vector>

#include "library/services/Singleton.h"
#include "platform/core/Event.h"

namespace engine {
class Transform;
}

class EnemyListProvider : public Singleton<EnemyListProvider> {
public:
    engine::Event<engine::Transform*> EnemyAddedEvent;
    engine::Event<engine::Transform*> EnemyRemovedEvent;

    // Appends the enemy, then raises EnemyAddedEvent.
    void AddEnemy(engine::Transform* enemy);
    // Removes the first entry of the enemy (the last entry takes its place) and raises
    // EnemyRemovedEvent; nothing when it is not listed.
    void RemoveEnemy(engine::Transform* enemy);
    // The live list itself. Entries are valid this frame (enemies remove themselves when destroyed).
    const std::vector<engine::Transform*>& Enemies() const { return _enemies; }

private:
    std::vector<engine::Transform*> _enemies;
};
