#pragma once
// Test support: a small real world for the enemy's senses and legs, built from scene text (so the
// designer fields go through the same loader as the game's assets): a camera looking down on a
// ground slab, walls, a player with health, and enemies whose components the test names. Real
// physics, a real navigation mesh when asked, stepped frame by frame at 60 Hz.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/flow/GameComponents.h"
#include "game/flow/GameSceneServices.h"
#include "game/player/HealthController.h"
#include "game/player/Player.h"
#include "platform/app/FrameLoop.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace enemy_test {

inline constexpr float FrameTime = 1.0f / 60;

// A wall box as scene text: centre and full size.
inline std::string Wall(const std::string& name, engine::Vector3 c, engine::Vector3 size) {
    auto v = [](engine::Vector3 p) {
        return "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + "]";
    };
    return R"({"name": ")" + name + R"(", "tag": "Wall", "position": )" + v(c) + R"(, "scale": )" + v(size) +
           R"(, "components": [{"type": "BoxCollider"}]})";
}

// The player: a kinematic capsule standing on the ground at `position` (its centre 1 up).
inline std::string PlayerObject(engine::Vector3 position) {
    return R"({"name": "Player", "tag": "Player", "layer": 6, "position": [)" + std::to_string(position.x) +
           "," + std::to_string(position.y) + "," + std::to_string(position.z) + R"(], "components": [
        {"type": "Rigidbody", "isKinematic": true},
        {"type": "CapsuleCollider", "radius": 0.4, "height": 2},
        {"type": "HealthController"},
        {"type": "Player", "_healthController": "Player"}]})";
}

// Lines logged while `log` lived that contain `fragment`.
inline int CountFragment(const engine::LogCapture& log, const std::string& fragment) {
    int n = 0;
    for (const engine::LogRecord& r : log.Records())
        n += r.text.find(fragment) != std::string::npos;
    return n;
}

class EnemyWorld {
public:
    // `objects`: extra scene objects (comma-separated JSON objects) beside the camera, the ground
    // (40 x 40, top at y = 0), the providers and the player.
    explicit EnemyWorld(const std::string& objects, engine::Vector3 playerAt = {0, 1, -15}) {
        RegisterAllComponentTypes();
        engine::Time::Reset();
        engine::Random::InitState(7);
        _scene = std::make_unique<engine::Scene>();
        AddGameSceneServices(*_scene);
        _loop = std::make_unique<engine::FrameLoop>(*_scene);
        engine::Scene::SetCurrent(_scene.get());
        const std::string text = R"({"objects": [
            {"name": "Camera", "position": [0, 40, 0], "rotation": [90, 0, 0],
             "components": [{"type": "Camera", "_fieldOfView": 70}]},
            {"name": "Ground", "position": [0, -0.5, 0], "scale": [40, 1, 40],
             "components": [{"type": "BoxCollider"}]},
            {"name": "Providers", "components": [{"type": "MainPlayerProvider", "_player": "Player"}]},
            )" + PlayerObject(playerAt) +
                                 (objects.empty() ? "" : ",\n" + objects) + "]}";
        auto asset = engine::AssetDatabase::Main().SceneFromText("enemy test scene", text);
        engine::LoadScene(*_scene, *asset);
    }
    ~EnemyWorld() {
        _loop.reset();
        _scene.reset();
        engine::Scene::SetCurrent(nullptr);
    }

    engine::Scene& Scene() { return *_scene; }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            _loop->Step(FrameTime);
    }
    // Steps until the scaled game clock reads at least `seconds`.
    void StepUntil(float seconds) {
        while (engine::Time::Now() + 1e-4f < seconds)
            Step();
    }
    bool BakeNavMesh() { return _scene->Service<engine::NavMesh>().Bake(); }

    engine::GameObject& Object(const std::string& path) {
        engine::GameObject* go = _scene->Find(path);
        if (!go) throw std::runtime_error("no object " + path);
        return *go;
    }
    template <class T> T& Get(const std::string& path) {
        T* c = Object(path).GetComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + path);
        return *c;
    }
    Player& ThePlayer() { return Get<Player>("Player"); }
    // Teleports the player's body and lets the physics world see it at once.
    void PlacePlayer(engine::Vector3 position) {
        Get<engine::Rigidbody>("Player").SetPosition(position);
        _scene->Service<engine::PhysicsWorld>().SyncTransforms();
    }

private:
    std::unique_ptr<engine::Scene> _scene;
    std::unique_ptr<engine::FrameLoop> _loop;
};

} // namespace enemy_test
