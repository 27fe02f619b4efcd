/*
 * Turns the running scene into a flat snapshot that the bot decides from. SceneReader::Look starts
 * with an empty WorldView and passes it through readers for the player, the enemies and, on
 * request, the obstacles, then adds the finish line. The player and finish come from singletons,
 * the rest from the scene's component lists. Only the enemy part outlives a look: component
 * handles are carried in two vectors that trade places each time. ClosestPoint queries the live
 * collider behind an obstacle again later.
 */
#include "tools/bot/WorldView.h"

#include <algorithm>
#include <limits>

#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyController.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/EnemyShootHandler.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/flow/LevelCompleteDetector.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/CatchAndThrowController.h"
#include "game/player/HealthController.h"
#include "game/player/Player.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace bot {
namespace {

// Layers of things that move with the fight or never block a walk: Ignore Raycast (triggers such as
// the catch zone), Player, Enemy, Bullet, Shield, Regdoll.
constexpr unsigned NotObstacleLayers =
    (1u << 2) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 10) | (1u << 11);
constexpr float StepHeight = 0.4f; // what the walker steps over (the navigation bake's climb)
constexpr float BodyHeight = 1.8f; // what the walker's body meets above the ground

Flat FlatForward(const engine::Transform& t) {
    const Flat f = ToFlat(t.Forward());
    const float length = engine::Magnitude(f);
    // A forward of (0.6, 0.8, 0) flattens to (0.6, 0) and is scaled to (1, 0). One pointing
    // straight up flattens to zero length, so +z stands in for a division by zero.
    return length > 1e-4f ? f / length : Flat{0, 1};
}

bool Counts(const engine::Collider& c) {
    // The layer number picks one bit of the mask: layer 7 is in it and is rejected, layer 0 is not
    // and passes.
    return !c.IsTrigger() && c.IsActiveAndEnabled() && !(NotObstacleLayers & (1u << c.gameObject().Layer()));
}

void ReadObstacles(engine::Scene& scene, WorldView& view) {
    struct Box {
        engine::Collider* c;
        engine::Vector3 min, max;
    };
    // Boxes are gathered first because none can be sorted into floor or obstacle until the ground
    // height is known, and any later collider may still lower it.
    std::vector<Box> boxes;
    float ground = std::numeric_limits<float>::max();
    // The scene's list (active, enabled, in creation order): what Counts() keeps of every collider.
    for (engine::Collider* c : scene.Listed<engine::Collider>()) {
        if (!Counts(*c)) continue;
        Box b{c, {}, {}};
        c->GetWorldBounds(b.min, b.max);
        boxes.push_back(b);
        // The lowest top among colliders without a rigidbody is taken as the ground; a loose body
        // lying lower must not drag it down.
        if (!c->AttachedRigidbody()) ground = std::min(ground, b.max.y);
    }
    // With no static collider the start value is still there, and the ground falls back to 0.
    view.groundTop = ground == std::numeric_limits<float>::max() ? 0.0f : ground;
    for (const Box& b : boxes) {
        // With the ground at 0, a box topping out at 0.3 can be stepped over, one spanning 0 to 1
        // blocks, and one starting at 2.0 hangs overhead and is skipped below.
        if (b.max.y <= view.groundTop + StepHeight) {
            // A low box with a rigidbody ends up in neither list: it may move, so it is no floor
            // to rely on.
            if (!b.c->AttachedRigidbody()) view.floors.emplace_back(ToFlat(b.min), ToFlat(b.max));
            continue;
        }
        if (b.min.y >= view.groundTop + BodyHeight) continue;
        view.obstacles.push_back({engine::Handle<engine::Collider>(b.c), ToFlat(b.min), ToFlat(b.max),
                                  b.c->gameObject().CompareTag("Wall")});
    }
}

void ReadPlayer(WorldView& view) {
    const MainPlayerProvider* provider = MainPlayerProvider::Instance();
    const Player* player = provider ? provider->GetPlayer() : nullptr;
    // Without a player the view keeps its defaults, so `exists` stays false.
    if (!player) return;
    PlayerView& p = view.player;
    p.exists = true;
    p.position = ToFlat(player->transform().Position());
    p.forward = FlatForward(player->transform());
    if (const HealthController* health = player->GetHealthController()) {
        p.health = health->Health();
        p.alive = health->IsAlive();
    }
    if (const CatchAndThrowController* hands = player->GetCatchAndThrowController()) {
        p.holding = hands->IsHolding();
        p.held = hands->CaughtCatchable();
    }
}

} // namespace

namespace {
// The component of type T that GetComponent finds beside `on`: the cached one while it lives
// (components join the end of an object's list, so it stays the first of its type), else a search.
template <class T> engine::Handle<T> Refresh(const engine::Handle<T>& cached, const engine::Component& on) {
    if (T* c = cached.Get(); c && !c->IsDestroying()) return cached;
    return engine::Handle<T>(on.GetComponent<T>());
}
} // namespace

const SceneReader::EnemyParts& SceneReader::PartsOf(const EnemyController& enemy) {
    EnemyParts parts;
    parts.enemy = enemy.Id();
    const auto known = std::find_if(_lastParts.begin(), _lastParts.end(),
                                    [&](const EnemyParts& p) { return p.enemy == parts.enemy; });
    // An enemy not met in the last look keeps empty handles here, which makes each Refresh below
    // search.
    if (known != _lastParts.end()) parts = *known;
    parts.body = Refresh(parts.body, enemy);
    parts.death = Refresh(parts.death, enemy);
    parts.eyes = Refresh(parts.eyes, enemy);
    parts.trigger = Refresh(parts.trigger, enemy);
    // The reference points into `_parts` and holds only until the next call, which may reallocate
    // the vector.
    return _parts.emplace_back(parts);
}

void SceneReader::ReadEnemies(engine::Scene& scene, WorldView& view) {
    // Last look's entries become the lookup source and the new list starts empty, so enemies that
    // have left the scene's list drop out of the cache after one look.
    std::swap(_parts, _lastParts);
    _parts.clear();
    // The scene's list: the active, enabled enemies in creation order.
    for (const EnemyController* enemy : scene.Listed<EnemyController>()) {
        const EnemyParts& parts = PartsOf(*enemy);
        const Catchable* body = parts.body.Get();
        const EnemyKilledDetector* death = parts.death.Get();
        if (!body || (death && death->IsKilled())) continue;
        EnemyView e;
        // The Catchable serves as identity, so it can be compared with the player's `held`.
        e.id = body;
        e.position = ToFlat(enemy->transform().Position());
        e.forward = FlatForward(enemy->transform());
        const EnemyVisionController* eyes = parts.eyes.Get();
        if (eyes) e.visionRadius = eyes->VisionRadius(), e.visionAngle = eyes->VisionAngle();
        if (const EnemyShootHandler* trigger = parts.trigger.Get()) {
            e.armed = trigger->HasGun();
            e.shooting = trigger->IsShooting() || trigger->IsPreparing();
        }
        // Relies on `shooting` being set above; an enemy without a vision component can still be
        // alert through the other two signs.
        e.alert = enemy->IsAttentive() || (eyes && eyes->IsPlayerSeen()) || e.shooting;
        e.held = body->IsCaught();
        e.free = !body->IsCaught() && !body->IsThrown();
        view.enemies.push_back(e);
    }
}

WorldView SceneReader::Look(engine::Scene& scene, bool withObstacles) {
    WorldView view;
    ReadPlayer(view);
    ReadEnemies(scene, view);
    // When skipped, `groundTop` stays 0 as well, so a caller reusing earlier obstacles needs the
    // earlier ground height with them.
    if (withObstacles) ReadObstacles(scene, view);
    if (const LevelCompleteDetector* detector = LevelCompleteDetector::Instance()) {
        view.hasFinish = true;
        view.finish = {0, detector->FinishZ()};
    }
    return view;
}

Flat ClosestPoint(const ObstacleView& obstacle, Flat at, float groundTop) {
    const engine::Collider* c = obstacle.collider.Get();
    // The query runs 1 unit above the ground, between StepHeight and BodyHeight, where an obstacle
    // would meet the body.
    return c ? ToFlat(c->ClosestPoint({at.x, groundTop + 1.0f, at.y})) : at;
}

} // namespace bot
