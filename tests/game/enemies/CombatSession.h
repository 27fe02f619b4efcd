#pragma once
// Test support for combat: the real game scene in play, with enemies and walls built from the real
// templates inside the current level (so a level load removes them), and the shots they fire.
#include <string>
#include <vector>

#include "game/enemies/Bullet.h"
#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyKillVisualEffects.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/EnemyShootHandler.h"
#include "game/enemies/EnemyStunHandler.h"
#include "game/enemies/Gun.h"
#include "game/flow/GameConfig.h"
#include "game/flow/GameConfigProvider.h"
#include "game/support/GameSession.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"

namespace spine_test {

struct CombatSession : GameSession {
    // On the first level after the tutorial: open ground with two walls and the side walls.
    explicit CombatSession(const std::filesystem::path& data, int levelIndex = 1) : GameSession(data) {
        // The reference tuning (the constructor defaults of the difficulty record).
        GameConfig& config = *GameConfigProvider::Config();
        config.SetDifficulties(EnemyDifficultyConfig{}, EnemyDifficultyConfig{});
        config.SetCurrentLevel(1);
        StartByTouch();
        if (levelIndex != Levels().CurrentLevelIndex()) {
            Levels().LoadLevel(levelIndex);
            Step();
        }
    }

    // An enemy standing at (x, z) facing yawDegrees (0 = +z), awake and ready to fire after two frames.
    engine::GameObject& SpawnEnemy(float x, float z, float yawDegrees = 180, bool settle = true) {
        auto prefab = engine::AssetDatabase::Main().LoadPrefab("prefabs/enemy.json");
        engine::GameObject& enemy =
            engine::Instantiate(Scene(), *prefab, {x, 1, z}, engine::Euler(0, yawDegrees, 0),
                                &Levels().CurrentLevelInstance()->transform());
        if (settle) Step(2);
        return enemy;
    }
    // A wall of the level template's kind (tagged "Wall") centred at position, size in units.
    engine::GameObject& SpawnWall(engine::Vector3 position, engine::Vector3 size) {
        auto prefab = engine::AssetDatabase::Main().LoadPrefab("prefabs/wall.json");
        engine::GameObject& wall =
            engine::Instantiate(Scene(), *prefab, position, engine::QuaternionIdentity(),
                                &Levels().CurrentLevelInstance()->transform());
        wall.transform().SetLocalScale(size);
        return wall;
    }
    // Leaves the enemy in the scene after its death (its death effects would replace it at once), so
    // a test can still read the enemy's own state afterwards.
    void KeepAfterDeath(engine::GameObject& enemy) {
        Scene().Destroy(enemy.GetComponent<EnemyKillVisualEffects>());
        Step();
    }
    std::vector<Bullet*> Bullets() {
        std::vector<Bullet*> live;
        for (Bullet* b : Scene().FindObjectsOfType<Bullet>())
            if (!b->gameObject().IsDestroying()) live.push_back(b);
        return live;
    }
    // Steps until `done` holds or `seconds` of game time have passed; true when it held.
    template <class F> bool StepUntil(F done, float seconds, float frameTime = FrameTime) {
        const float end = engine::Time::Now() + seconds;
        while (engine::Time::Now() < end) {
            if (done()) return true;
            Step(1, frameTime);
        }
        return done();
    }
    void StepSeconds(float seconds, float frameTime = FrameTime) {
        StepUntil([] { return false; }, seconds, frameTime);
    }
};

template <class T> T& Get(engine::GameObject& go) {
    T* c = go.GetComponent<T>();
    if (!c) throw std::runtime_error("missing component on " + go.Name());
    return *c;
}

} // namespace spine_test
