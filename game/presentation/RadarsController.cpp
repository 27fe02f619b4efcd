/*
 * Keeps one arrow indicator per enemy, and moves, scales or hides it every frame. Enemy list
 * events drive creation and removal, while Update first refreshes the stored enemy positions and
 * then places each indicator from them. Two containers share the work: the map finds the indicator
 * of a listed enemy, and the vector holds every indicator still to be drawn, including those of
 * removed enemies. An entry therefore leaves the map at once but stays in the vector until its
 * delayed destruction.
 */
#include "game/presentation/RadarsController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/enemies/EnemyListProvider.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/Player.h"
#include "game/presentation/Radar.h"
#include "library/timers/TazuTimer.h"
#include "platform/assets/AssetError.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"

using engine::Vector3;

void RadarsController::Awake() {
    _mainCamera = engine::Handle(engine::Camera::Main(scene()));
    if (EnemyListProvider* list = EnemyListProvider::Instance()) {
        _enemyListProvider = engine::Handle(list);
        list->EnemyAddedEvent.Subscribe(this, &RadarsController::AddRadar);
        list->EnemyRemovedEvent.Subscribe(this, &RadarsController::OnEnemyRemoved);
    }
    // The player's transform is looked up only here; without it, or without a camera,
    // UpdateIndicator leaves the indicators as they are.
    if (MainPlayerProvider* provider = MainPlayerProvider::Instance())
        if (Player* player = provider->GetPlayer()) _player = engine::Handle(&player->transform());
    const float w = static_cast<float>(engine::Screen::Width()),
                h = static_cast<float>(engine::Screen::Height());
    // Centre and size, in pixels: a 1920 x 1080 screen gives a box 1720 x 880 around (960, 540),
    // so x runs 100..1820 and y 100..980. The depth of 1 around z = 0 lets the flat rays of
    // UpdateIndicator pass the z test in IntersectRay.
    _screenBounds = {{w * 0.5f, h * 0.5f, 0}, {w - 2 * ScreenInset, h - 2 * ScreenInset, 1}};
}

void RadarsController::OnDestroy() {
    if (EnemyListProvider* list = _enemyListProvider.Get()) {
        list->EnemyAddedEvent.Unsubscribe(this, &RadarsController::AddRadar);
        list->EnemyRemovedEvent.Unsubscribe(this, &RadarsController::OnEnemyRemoved);
    }
    _enemyToRadarMap.clear();
    _radarToTargetPositionMap.clear();
}

Radar* RadarsController::RadarOf(const engine::Transform* enemy) const {
    if (!enemy) return nullptr;
    const auto it = _enemyToRadarMap.find(enemy->Id());
    return it == _enemyToRadarMap.end() ? nullptr : it->second.Get();
}

// A null enemy is ignored without a message, while a missing template, a failed build or a
// template without a Radar is logged. Both containers are filled only after all these checks, so a
// failure leaves no half-registered enemy.
void RadarsController::AddRadar(engine::Transform* enemy) {
    const engine::Prefab* prefab = _radarPrefab.Get();
    if (!enemy || !prefab) {
        if (!prefab) engine::Log::Error("RadarsController on '" + name() + "' has no indicator template");
        return;
    }
    Radar* radar = nullptr;
    try {
        radar = engine::Instantiate(scene(), *prefab, &transform()).GetComponent<Radar>();
    } catch (const engine::AssetError& e) {
        engine::Log::Error(std::string("Off-screen indicator could not be built: ") + e.what());
        return;
    }
    if (!radar) {
        engine::Log::Error("The indicator template '" + prefab->Path() + "' has no Radar on its root");
        return;
    }
    _enemyToRadarMap[enemy->Id()] = engine::Handle(radar);
    // The starting position is stored along with the handle, so the entry can be placed even
    // before RefreshTargets next runs.
    _radarToTargetPositionMap.emplace_back(radar, enemy->Position());
}

void RadarsController::OnEnemyRemoved(engine::Transform* enemy) {
    if (_enemyToRadarMap.empty() || !enemy) return;
    const auto it = _enemyToRadarMap.find(enemy->Id());
    if (it == _enemyToRadarMap.end()) return;
    // The handle is copied out first, because erasing the entry invalidates the iterator it is
    // read from.
    engine::Handle<Radar> radar = it->second;
    _enemyToRadarMap.erase(it);
    if (Radar* r = radar.Get()) r->ShowKilledIcon();
    // The callback keeps the id rather than a pointer, as the indicator may be gone when the delay
    // ends; DestroyIndicator then looks it up again.
    const engine::ObjectId id = radar.Id();
    TazuLabs::TazuTimer::DelayedCallback(KilledIconDuration, [this, id] {
        DestroyIndicator(id);
    })->SetOwner(this);
}

// Finding no entry is a normal outcome, for instance after OnDestroy has cleared the vector. The
// entry is erased even when its Radar no longer resolves, so dead handles do not pile up.
void RadarsController::DestroyIndicator(engine::ObjectId radar) {
    const auto it = std::find_if(_radarToTargetPositionMap.begin(), _radarToTargetPositionMap.end(),
                                 [&](const auto& entry) { return entry.first.Id() == radar; });
    if (it == _radarToTargetPositionMap.end()) return;
    if (Radar* r = it->first.Get()) scene().Destroy(&r->gameObject());
    _radarToTargetPositionMap.erase(it);
}

// Only enemies still in the map get a new position. An indicator whose enemy was removed keeps the
// last one, which is what holds the killed icon in place.
void RadarsController::RefreshTargets() {
    const EnemyListProvider* list = _enemyListProvider.Get();
    if (_enemyToRadarMap.empty() || !list) return;
    for (engine::Transform* enemy : list->Enemies()) {
        const auto it = _enemyToRadarMap.find(enemy->Id());
        if (it == _enemyToRadarMap.end()) continue;
        for (auto& entry : _radarToTargetPositionMap)
            if (entry.first == it->second) entry.second = enemy->Position();
    }
}

void RadarsController::Update() {
    RefreshTargets();
    for (auto& [handle, target] : _radarToTargetPositionMap)
        if (Radar* radar = handle.Get()) UpdateIndicator(*radar, target);
}

// Slab test: each axis narrows the interval tmin..tmax in which the line is inside the box, and
// the line misses when that interval becomes empty. A box wholly behind the origin (tmax < 0) also
// counts as a miss.
bool RadarsController::IntersectRay(const Bounds& box, const Vector3& origin, const Vector3& direction,
                                    float& distance) {
    const Vector3 lo = box.Min(), hi = box.Max();
    float tmin = -std::numeric_limits<float>::infinity(), tmax = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        // A line parallel to this pair of faces never crosses them, so it either lies between them
        // for its whole length or misses; dividing by a near-zero component is avoided.
        if (std::fabs(direction[axis]) < 1e-12f) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return false;
            continue;
        }
        float t1 = (lo[axis] - origin[axis]) / direction[axis];
        float t2 = (hi[axis] - origin[axis]) / direction[axis];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
    }
    if (tmin > tmax || tmax < 0) return false;
    distance = tmin;
    return true;
}

void RadarsController::UpdateIndicator(Radar& radar, const Vector3& target) {
    const engine::Camera* camera = _mainCamera.Get();
    const engine::Transform* player = _player.Get();
    if (!camera || !player) return;
    const Vector3 v = camera->WorldToViewportPoint(target);
    // The viewport spans 0..1 on both axes, edges included, so a target exactly on the border
    // counts as on screen.
    if (v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1) {
        radar.Hide();
        return;
    }
    const Vector3 d = target - player->Position();
    const float dist = engine::Magnitude(d);
    const Vector3 u = dist > 0.00001f ? d / dist : Vector3(0);
    const Vector3 s0 = camera->WorldToScreenPoint(player->Position());
    // A point one unit toward the enemy is projected instead of the enemy itself, since only the
    // heading on screen is needed.
    const Vector3 s1 = camera->WorldToScreenPoint(player->Position() + u);
    const engine::Vector2 w = engine::Normalized(engine::Vector2(s1.x - s0.x, s1.y - s0.y));
    float r = 0;
    // The ray is cast away from the enemy so that the negative entry distance leads to the exit on
    // the enemy's side. With a box of x 100..900, the player at 500 and w = (1, 0), r is -400 and
    // the indicator lands at 500 + 400 = 900.
    if (!IntersectRay(_screenBounds, {s0.x, s0.y, 0}, {-w.x, -w.y, 0}, r)) {
        radar.Hide();
        return;
    }
    radar.SetPositionAndRotation({s0.x - w.x * r, s0.y - w.y * r, 0},
                                 {0, 0, std::atan2(w.y, w.x) * 57.29578f});
    if (dist <= _enemyDistanceRange.max) {
        // Nearer enemies get a larger value: with the default range 0.5..0.8, a distance of 0.65
        // gives 0.5, and 0.8 gives 0.
        radar.UpdateScale(1 - _enemyDistanceRange.InverseLerp(dist));
        radar.Show();
    } else {
        radar.Hide();
    }
}

void RadarsController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_radarPrefab", _radarPrefab);
    v.Field("_enemyDistanceRange", _enemyDistanceRange);
}
