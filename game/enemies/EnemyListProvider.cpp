/*
 * Keeps the enemy list, raising each event only after the vector has changed, so that handlers
 * already read the new list.
 */
#include "game/enemies/EnemyListProvider.h"

#include <algorithm>

void EnemyListProvider::AddEnemy(engine::Transform* enemy) {
    _enemies.push_back(enemy);
    EnemyAddedEvent.Raise(enemy);
}

void EnemyListProvider::RemoveEnemy(engine::Transform* enemy) {
    const auto it = std::find(_enemies.begin(), _enemies.end(), enemy);
    if (it == _enemies.end()) return;
    *it = _enemies.back();
    _enemies.pop_back();
    EnemyRemovedEvent.Raise(enemy);
}
